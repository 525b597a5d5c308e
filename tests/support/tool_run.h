// tool_run.h: running the build's programs from the tests as their users run them, and the
// little file handling around it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ToolOutcome {
    int status;       // the exit status
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs `program` with `arguments` (already quoted for the shell) in the working folder.
ToolOutcome RunTool(const std::string& program, const std::string& arguments, const std::string& environment = "");

std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);
std::vector<uint8_t> ReadBytes(const std::string& path);

// Copies the build's data folder (the shared pictures and data/map/) into ./data/.
void CopyGameData(const std::string& dataPath);
// The same, with shipped stage n's files also as stage 1's, so that the game starts with stage n
// (as each stage's winning key script is played).
void CopyGameDataWithStageFirst(const std::string& dataPath, int n);
// The frame a winning key script says its stage's goal is reached in ("# The goal is reached in
// frame N."); -1 when it names none.
int StatedClearFrame(const std::string& script);
