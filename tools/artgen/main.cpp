// main.cpp: pellmoor-artgen, the build's picture generator: draws every picture that a recipe
// lists and writes it into the output folder in the format its file name asks for.
//
// A recipe holds one picture a line: OUTPUT WIDTHxHEIGHT PATTERN key=value...; a "#" that
// begins a word starts a comment (colours are key=#rrggbb). OUTPUT is relative to the output
// folder (folders are made), its extension the format (.bmp, .png, .jpg, .dds with format=argb
// or format=dxt5); PATTERN is "figure" (a card), "title", "icon" (the game's icon) or a tileable
// pattern of patterns.cpp.
#include "artgen.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

static bool DrawOne(const std::string& line, const std::string& outDir, std::string* error)
{
    std::istringstream words(line);
    std::string output, size, pattern;
    words >> output >> size >> pattern;
    int width = 0, height = 0;
    if (pattern.empty() || std::sscanf(size.c_str(), "%dx%d", &width, &height) != 2 || width < 1 || height < 1 ||
        width > 4096 || height > 4096) {
        *error = "a picture line is OUTPUT WIDTHxHEIGHT PATTERN key=value...";
        return false;
    }
    Params params;
    std::string word;
    while (words >> word) {
        const size_t eq = word.find('=');
        if (eq == std::string::npos || eq == 0) {
            *error = "\"" + word + "\" is not of the form key=value";
            return false;
        }
        params.values[word.substr(0, eq)] = word.substr(eq + 1);
    }
    const bool card = pattern == "figure";
    Image image = MakeImage(width, height, card ? Colour{0, 0, 0, 0} : Colour{0, 0, 0, 1});
    bool drawn;
    if (card)
        drawn = DrawFigureCard(params, image, error);
    else if (pattern == "title")
        drawn = DrawTitle(params, image, error);
    else if (pattern == "icon")
        drawn = DrawIcon(params, image, error);
    else
        drawn = DrawPattern(pattern, params, image, error);
    if (!drawn)
        return false;
    const std::filesystem::path path = std::filesystem::path(outDir) / output;
    std::error_code made;
    std::filesystem::create_directories(path.parent_path(), made);
    if (!SavePicture(image, path.string(), params, error)) {
        *error = path.string() + ": " + *error;
        return false;
    }
    return true;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: pellmoor-artgen RECIPE OUTDIR\n");
        return 1;
    }
    std::ifstream recipe(argv[1]);
    if (!recipe) {
        std::fprintf(stderr, "pellmoor-artgen: %s: cannot be opened\n", argv[1]);
        return 1;
    }
    std::string line;
    int number = 0, failures = 0;
    while (std::getline(recipe, line)) {
        ++number;
        // A comment starts at a "#" that begins a word (colours are written key=#rrggbb).
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
                line.erase(i);
                break;
            }
        }
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        std::string error;
        if (!DrawOne(line, argv[2], &error)) {
            std::fprintf(stderr, "%s:%d: %s\n", argv[1], number, error.c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
