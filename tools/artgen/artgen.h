// artgen.h: the picture generator's images, drawing primitives, tileable noise, patterns,
// figures and file writers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct Colour {
    float r, g, b, a;
};

// Straight (not premultiplied) RGBA, 0..1, row 0 at the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;
};

Image MakeImage(int width, int height, Colour fill);
Colour& PixelAt(Image& image, int x, int y);
Colour PixelAt(const Image& image, int x, int y);  // wraps around the edges
Colour Mix(Colour a, Colour b, float t);
Colour Scale(Colour c, float f);         // colour times f, alpha kept
Colour Over(Colour top, Colour bottom);  // top drawn over bottom
Colour FromHex(uint32_t rgb, float alpha = 1.0f);
float Clamp01(float v);

// The parameters of one picture line: key=value words.
struct Params {
    std::map<std::string, std::string> values;
    std::string Text(const std::string& key, const std::string& fallback) const;
    double Number(const std::string& key, double fallback) const;
    Colour Hue(const std::string& key, Colour fallback) const;  // #rrggbb or #rrggbbaa
};

// --- noise.cpp: deterministic, tileable ---

uint32_t Hash(uint32_t a, uint32_t b, uint32_t c, uint32_t seed);
float HashUnit(uint32_t a, uint32_t b, uint32_t c, uint32_t seed);  // 0..1
// Value noise over a lattice that repeats every `period` cells; x and y in cells. 0..1.
float TileNoise(double x, double y, int period, uint32_t seed);
// Sum of octaves (period doubling, amplitude halving), 0..1.
float TileFractal(double x, double y, int period, int octaves, uint32_t seed);
// Distances to the nearest and second-nearest feature points of a grid of cells x cells cells
// with one jittered point each, repeating every `cells` cells; x and y in cells.
struct Cell {
    float nearest, second;
    int id;
};
Cell TileCells(double x, double y, int cells, uint32_t seed);

// --- shapes.cpp: antialiased shapes in pixel coordinates, painted over the image ---

void FillEllipse(Image& image, double cx, double cy, double rx, double ry, Colour c);
void FillPolygon(Image& image, const std::vector<double>& xy, Colour c);  // x0 y0 x1 y1 ...
void FillRect(Image& image, double x0, double y0, double x1, double y1, Colour c);
// A thick line with round ends.
void FillCapsule(Image& image, double x0, double y0, double x1, double y1, double radius, Colour c);
// Copies `layer` over `image` with a dark outline `width` pixels around its opaque parts.
void CompositeOutlined(Image& image, const Image& layer, double width, Colour outline);
void MirrorHorizontally(Image& image);
// Gives fully transparent pixels the colour of the nearest opaque ones, so that filtering and
// smaller mip levels do not darken the edges of a figure.
void BleedIntoTransparent(Image& image);

// --- text.cpp ---

// The font file fontconfig matches to a family name; empty when there is none.
std::string FindFontFile(const std::string& family);
// The text's coverage as the alpha of a white image, `outline` pixels wider all round when
// not 0.
bool RenderText(const std::string& fontFile, int size, int outline, const std::string& text, Image* out,
                std::string* error);

// --- patterns.cpp: tileable stage textures and plain pictures ---

bool DrawPattern(const std::string& pattern, const Params& params, Image& image, std::string* error);

// --- figures.cpp: the cards and the title ---

bool DrawFigureCard(const Params& params, Image& image, std::string* error);
bool DrawTitle(const Params& params, Image& image, std::string* error);
bool DrawIcon(const Params& params, Image& image, std::string* error);  // the game's icon
// One view of a figure ("hero", "imp", "fairy"), drawn into a square image; front or back.
void DrawFigureView(const std::string& kind, bool front, const Params& params, Image& view);

// --- files.cpp: writing BMP, PNG, JPEG and DDS ---

bool SavePicture(const Image& image, const std::string& path, const Params& params, std::string* error);
// DDS bytes: "argb" (A8R8G8B8) or "dxt5", with a full chain of smaller levels.
std::vector<uint8_t> EncodeDds(const Image& image, const std::string& format);
