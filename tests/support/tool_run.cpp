// tool_run.cpp: running the build's programs from the tests, and reading and writing files.
#include "support/tool_run.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// Runs the program through the shell and collects its results from three files in the working
// folder. Each run overwrites them, so runs sharing a folder must not overlap.
ToolOutcome RunTool(const std::string& program, const std::string& arguments, const std::string& environment)
{
    // The environment text goes in front as NAME=value assignments. The program is quoted as one
    // word, while the shell splits the arguments. After the semicolon, echo runs whether or not
    // the program succeeded and saves its exit status.
    const std::string command =
        environment + " '" + program + "' " + arguments + " > tool.out 2> tool.err; echo $? > tool.status";
    const int ignored = std::system(command.c_str());
    (void)ignored;
    ToolOutcome outcome;
    outcome.status = std::atoi(ReadText("tool.status").c_str());
    outcome.out = ReadText("tool.out");
    outcome.err = ReadText("tool.err");
    return outcome;
}

std::string ReadText(const std::string& path)
{
    // Binary mode keeps line ends as they are. A file that cannot be opened gives an empty string.
    std::ifstream file(path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    const std::string text = ReadText(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

void CopyGameData(const std::string& dataPath)
{
    namespace fs = std::filesystem;
    // The folder is made first, so stages can be written to data/map even when the source has no
    // map folder.
    fs::create_directories("data/map");
    fs::copy(dataPath, "data", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void CopyGameDataWithStageFirst(const std::string& dataPath, int n)
{
    namespace fs = std::filesystem;
    CopyGameData(dataPath);
    // Stage 1 is in place already. For n = 3, the stage3 pair replaces the stage1 pair and also
    // stays under its own number.
    if (n != 1) {
        const std::string from = "data/map/stage" + std::to_string(n);
        fs::copy_file(from + ".bd1", "data/map/stage1.bd1", fs::copy_options::overwrite_existing);
        fs::copy_file(from + ".pd1", "data/map/stage1.pd1", fs::copy_options::overwrite_existing);
    }
}

int StatedClearFrame(const std::string& script)
{
    const std::string marker = "# The goal is reached in frame ";
    const size_t at = script.find(marker);
    // atoi stops at the first character that is not a digit, so "frame 412." gives 412; without
    // the marker the result is -1.
    return at == std::string::npos ? -1 : std::atoi(script.c_str() + at + marker.size());
}
