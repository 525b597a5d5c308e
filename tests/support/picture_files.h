// picture_files.h: tiny picture files and data folders for the graphics tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Pixels row by row from the top, ARGB words.
struct Picture {
    int width;
    int height;
    std::vector<uint32_t> pixels;
};

Picture SolidPicture(int width, int height, uint32_t argb);

// A 24-bit BMP (every texel opaque) and an uncompressed A8R8G8B8 DDS.
void WriteBmp(const std::string& path, const Picture& picture);
void WriteDds(const std::string& path, const Picture& picture);

// The game's five shared pictures in data/ of the working folder, each 4 by 4 of one colour.
void WriteSolidGamePictures();
