// noise.cpp: deterministic hashing, tileable value noise and tileable cell noise, and the
// image basics the rest of the generator shares.
#include "artgen.h"

#include <cmath>
#include <cstdlib>

// Pixels are stored row by row from the top. The sides are widened before multiplying, so the
// product isn't computed in int.
Image MakeImage(int width, int height, Colour fill)
{
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t(width) * size_t(height), fill);
    return image;
}

// Neither wraps nor checks x and y, which must lie inside the image. The reference points into the
// pixel vector and dies if that is resized.
Colour& PixelAt(Image& image, int x, int y)
{
    return image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
}

// Chosen only for a const image, this overload wraps instead: x = -1 in a width of 8 reads column
// 7. The second % is needed because C++ keeps the sign of a negative remainder.
Colour PixelAt(const Image& image, int x, int y)
{
    x = ((x % image.width) + image.width) % image.width;
    y = ((y % image.height) + image.height) % image.height;
    return image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
}

float Clamp01(float v)
{
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

// t isn't clamped, so values outside 0..1 extrapolate beyond a or b. Alpha is mixed like the
// colours.
Colour Mix(Colour a, Colour b, float t)
{
    return Colour{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Colour Scale(Colour c, float f)
{
    return Colour{Clamp01(c.r * f), Clamp01(c.g * f), Clamp01(c.b * f), c.a};
}

// Blends colours that aren't premultiplied by alpha. With both alphas 0.5 the result has alpha
// 0.75, and the top colour weighs 0.5 / 0.75, two thirds.
Colour Over(Colour top, Colour bottom)
{
    const float a = top.a + bottom.a * (1 - top.a);
    // Two fully transparent colours would otherwise divide by zero.
    if (a <= 0)
        return Colour{top.r, top.g, top.b, 0};
    auto channel = [&](float t, float b) { return (t * top.a + b * bottom.a * (1 - top.a)) / a; };
    return Colour{channel(top.r, bottom.r), channel(top.g, bottom.g), channel(top.b, bottom.b), a};
}

Colour FromHex(uint32_t rgb, float alpha)
{
    return Colour{float((rgb >> 16) & 255) / 255, float((rgb >> 8) & 255) / 255, float(rgb & 255) / 255, alpha};
}

std::string Params::Text(const std::string& key, const std::string& fallback) const
{
    auto found = values.find(key);
    return found == values.end() ? fallback : found->second;
}

// The fallback serves only a missing key: text that isn't a number gives 0, and "4px" gives 4.
double Params::Number(const std::string& key, double fallback) const
{
    auto found = values.find(key);
    return found == values.end() ? fallback : std::strtod(found->second.c_str(), nullptr);
}

// Takes #rrggbb or #rrggbbaa; a value that is too short or lacks the "#" gives the fallback.
Colour Params::Hue(const std::string& key, Colour fallback) const
{
    auto found = values.find(key);
    if (found == values.end() || found->second.size() < 7 || found->second[0] != '#')
        return fallback;
    const std::string& s = found->second;
    const uint32_t rgb = uint32_t(std::strtoul(s.substr(1, 6).c_str(), nullptr, 16));
    float alpha = 1.0f;
    if (s.size() >= 9)
        alpha = float(std::strtoul(s.substr(7, 2).c_str(), nullptr, 16)) / 255;
    return FromHex(rgb, alpha);
}

uint32_t Hash(uint32_t a, uint32_t b, uint32_t c, uint32_t seed)
{
    uint32_t h = seed * 0x9E3779B9u ^ a * 0x85EBCA6Bu ^ b * 0xC2B2AE35u ^ c * 0x27D4EB2Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Keeps the top 24 bits, which a float holds exactly, so the result stays below 1; all 32 bits
// could round up to 1.
float HashUnit(uint32_t a, uint32_t b, uint32_t c, uint32_t seed)
{
    return float(Hash(a, b, c, seed) >> 8) / float(1 << 24);
}

static int Wrap(int v, int period)
{
    return ((v % period) + period) % period;
}

// Blends hashed values at the four surrounding grid corners. Wrapping gives corner `period` the
// value of corner 0, so the noise repeats every `period` units.
float TileNoise(double x, double y, int period, uint32_t seed)
{
    const double fx = std::floor(x), fy = std::floor(y);
    const int x0 = int(fx), y0 = int(fy);
    double tx = x - fx, ty = y - fy;
    // Eases the weights so that the slope is 0 at each corner and the grid lines don't show: 0.25
    // becomes 0.156.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto at = [&](int ix, int iy) { return HashUnit(uint32_t(Wrap(ix, period)), uint32_t(Wrap(iy, period)), 7, seed); };
    const double a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return float((a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty);
}

// Each octave doubles the position and the period together, which keeps it tileable, and halves
// the strength. Dividing by the total weight (1.75 for three octaves) keeps the range of
// TileNoise; octaves must be at least 1.
float TileFractal(double x, double y, int period, int octaves, uint32_t seed)
{
    double sum = 0, weight = 0, amplitude = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * TileNoise(x, y, period, seed + uint32_t(o) * 101);
        weight += amplitude;
        x *= 2;
        y *= 2;
        period *= 2;
        amplitude *= 0.5;
    }
    return float(sum / weight);
}

Cell TileCells(double x, double y, int cells, uint32_t seed)
{
    const int cx = int(std::floor(x)), cy = int(std::floor(y));
    Cell result{1e9f, 1e9f, 0};
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int gx = cx + dx, gy = cy + dy;
            // The hash takes the wrapped cell but the position below the unwrapped one: with 6
            // cells, column -1 repeats column 5's point just left of the edge, so cells continue
            // across the seam.
            const uint32_t wx = uint32_t(Wrap(gx, cells)), wy = uint32_t(Wrap(gy, cells));
            const double px = gx + 0.15 + 0.7 * HashUnit(wx, wy, 1, seed);
            const double py = gy + 0.15 + 0.7 * HashUnit(wx, wy, 2, seed);
            const float d = float(std::sqrt((px - x) * (px - x) + (py - y) * (py - y)));
            if (d < result.nearest) {
                // The old nearest moves down to second: distances 0.5, 0.3, 0.4 end as 0.3 and
                // 0.4.
                result.second = result.nearest;
                result.nearest = d;
                result.id = int(wy * uint32_t(cells) + wx);
            } else if (d < result.second) {
                result.second = d;
            }
        }
    }
    return result;
}
