// patterns.cpp: the stage textures, each tileable (its left edge continues its right edge and
// its top edge its bottom one), drawn from a pattern name and its parameters.
#include "artgen.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

namespace {

uint32_t SeedOf(const Params& p)
{
    return uint32_t(p.Number("seed", 1));
}

// Calls f(u, v) for every pixel centre, u and v in [0, 1).
void EachPixel(Image& image, const std::function<Colour(double, double)>& f)
{
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            PixelAt(image, x, y) = f((x + 0.5) / image.width, (y + 0.5) / image.height);
        }
    }
}

// Mottled ground: base colour darkened and lightened by fractal noise.
Colour Ground(const Params& p, double u, double v, uint32_t seed)
{
    const int period = int(p.Number("period", 8));
    const float n = TileFractal(u * period, v * period, period, int(p.Number("octaves", 4)), seed);
    const float contrast = float(p.Number("contrast", 1.0));
    const float t = Clamp01(0.5f + (n - 0.5f) * 2.2f * contrast);
    Colour c = t < 0.5f ? Mix(p.Hue("dark", Scale(p.Hue("base", FromHex(0x808080)), 0.7f)),
                              p.Hue("base", FromHex(0x808080)), t * 2)
                        : Mix(p.Hue("base", FromHex(0x808080)),
                              p.Hue("light", Scale(p.Hue("base", FromHex(0x808080)), 1.25f)), t * 2 - 1);
    const double strata = p.Number("strata", 0);
    if (strata > 0) {  // horizontal layers, for cliff faces
        const float wobble = TileNoise(u * 4, v * 4, 4, seed + 9) * 0.6f;
        const float band = float(std::sin((v * strata + wobble) * 2 * std::numbers::pi));
        c = Scale(c, 1.0f + 0.12f * band);
    }
    const double speckle = p.Number("speckle", 0);
    if (speckle > 0 && HashUnit(uint32_t(u * 4096), uint32_t(v * 4096), 3, seed) < speckle) {
        c = Mix(c, p.Hue("fleck", FromHex(0xffffff)), 0.5f);
    }
    return c;
}

// Brightness of a rectangular cell near its edges: lit along the top and left, shaded along
// the bottom and right. fx, fy are the position inside the cell (0..1), w the bevel's width.
float Bevel(double fx, double fy, double wx, double wy)
{
    if (fy < wy)
        return 1.18f;
    if (fx < wx)
        return 1.10f;
    if (fy > 1 - wy)
        return 0.78f;
    if (fx > 1 - wx)
        return 0.86f;
    return 1.0f;
}

void Bricks(const Params& p, Image& image)
{
    const uint32_t seed = SeedOf(p);
    const int rows = int(p.Number("rows", 8)), cols = int(p.Number("cols", 4));
    const double mortarX = p.Number("mortar_width", 2) / image.width * cols;
    const double mortarY = p.Number("mortar_width", 2) / image.height * rows;
    EachPixel(image, [&](double u, double v) {
        const double ry = v * rows;
        const int row = int(ry);
        const double rx = u * cols + (row % 2) * 0.5;
        const int col = int(std::floor(rx)) % cols;
        const double fx = rx - std::floor(rx), fy = ry - row;
        Colour mortar = Scale(p.Hue("mortar", FromHex(0xb0a898)), 0.85f + 0.3f * TileNoise(u * 32, v * 32, 32, seed));
        if (fx < mortarX || fy < mortarY)
            return mortar;
        const float shade = HashUnit(uint32_t(col), uint32_t(row), 5, seed);
        Colour c = Mix(p.Hue("brick", FromHex(0x9a4a32)), p.Hue("brick2", FromHex(0x7a3422)), shade);
        c = Scale(c, 0.8f + 0.4f * TileFractal(u * 16, v * 16, 16, 3, seed + 1));
        return Scale(c, Bevel((fx - mortarX) / (1 - mortarX), (fy - mortarY) / (1 - mortarY), 0.05, 0.12));
    });
}

void Planks(const Params& p, Image& image)
{
    const uint32_t seed = SeedOf(p);
    const int count = int(p.Number("count", 4));
    const bool vertical = p.Number("vertical", 0) != 0;
    EachPixel(image, [&](double u, double v) {
        const double across = vertical ? u : v, along = vertical ? v : u;
        const int plank = int(across * count);
        const double f = across * count - plank;
        // Each plank has its own joint along its length and its own tone.
        const double joint = HashUnit(uint32_t(plank), 0, 11, seed);
        double a = along + joint;
        a -= std::floor(a);
        const float tone = HashUnit(uint32_t(plank), 1, 11, seed);
        Colour c = Mix(p.Hue("wood", FromHex(0x9c6b3c)), p.Hue("wood2", FromHex(0x7d522b)), tone);
        // Grain: stretched noise along the plank.
        const float grain = TileFractal(along * 2, across * 24, 2, 3, seed + uint32_t(plank));
        c = Scale(c, 0.82f + 0.36f * grain);
        const float ring = float(std::sin((across * count * 6 + grain * 5) * std::numbers::pi));
        c = Scale(c, 1.0f + 0.05f * ring);
        if (f < 0.06 || f > 0.94)
            c = Scale(c, 0.55f);
        if (a < 0.012 || a > 0.988)
            c = Scale(c, 0.6f);
        if (p.Number("nails", 1) != 0) {
            for (double nail : {0.04, 0.96}) {
                const double dx = (a - nail) * (vertical ? image.height : image.width);
                const double dy = (f - 0.5) / count * (vertical ? image.width : image.height);
                if (dx * dx + dy * dy < 2.2)
                    c = p.Hue("nail", FromHex(0x3a3a40));
            }
        }
        return c;
    });
}

void Tiles(const Params& p, Image& image)
{
    const uint32_t seed = SeedOf(p);
    const int count = int(p.Number("count", 4));
    const double grout = p.Number("grout_width", 2) / image.width * count;
    EachPixel(image, [&](double u, double v) {
        const double tx = u * count, ty = v * count;
        const int ix = int(tx), iy = int(ty);
        const double fx = tx - ix, fy = ty - iy;
        if (fx < grout || fy < grout)
            return Scale(p.Hue("grout", FromHex(0x505050)), 0.9f + 0.2f * TileNoise(u * 64, v * 64, 64, seed));
        const float tone = HashUnit(uint32_t(ix), uint32_t(iy), 13, seed);
        Colour c = Mix(p.Hue("tile", FromHex(0xc8c0b0)), p.Hue("tile2", FromHex(0xa8a090)), tone);
        const int period = int(p.Number("period", 8));
        c = Scale(c, 0.88f + 0.24f * TileFractal(u * period, v * period, period, 4, seed + 2));
        if (p.Number("cross", 0) != 0) {  // an inlaid cross in each tile
            const double cx = (fx - grout) / (1 - grout) - 0.5, cy = (fy - grout) / (1 - grout) - 0.5;
            if ((std::fabs(cx) < 0.07 || std::fabs(cy) < 0.07) && std::fabs(cx) < 0.3 && std::fabs(cy) < 0.3) {
                c = Mix(c, p.Hue("inlay", FromHex(0xe0c060)), 0.8f);
            }
        }
        return Scale(c, Bevel((fx - grout) / (1 - grout), (fy - grout) / (1 - grout), 0.06, 0.06));
    });
}

void Cobble(const Params& p, Image& image)
{
    const uint32_t seed = SeedOf(p);
    const int cells = int(p.Number("cells", 6));
    EachPixel(image, [&](double u, double v) {
        const Cell cell = TileCells(u * cells, v * cells, cells, seed);
        const float edge = cell.second - cell.nearest;
        const float tone = HashUnit(uint32_t(cell.id), 0, 17, seed);
        Colour c = Mix(p.Hue("stone", FromHex(0x8a8478)), p.Hue("stone2", FromHex(0x6e685e)), tone);
        c = Scale(c, 0.85f + 0.3f * TileFractal(u * 16, v * 16, 16, 3, seed + 3));
        c = Scale(c, 1.12f - 0.35f * cell.nearest);  // rounded: lighter in the middle
        if (edge < 0.08f)
            return Mix(p.Hue("gap", FromHex(0x3a352e)), c, edge / 0.08f * 0.4f);
        return c;
    });
}

void Metal(const Params& p, Image& image)
{
    const uint32_t seed = SeedOf(p);
    const int count = int(p.Number("count", 2));
    EachPixel(image, [&](double u, double v) {
        const double tx = u * count, ty = v * count;
        const double fx = tx - std::floor(tx), fy = ty - std::floor(ty);
        Colour c = p.Hue("plate", FromHex(0x7c8088));
        c = Scale(c, 0.9f + 0.2f * TileNoise(u * 2, v * 96, 2, seed));  // brushed
        c = Scale(c, 0.92f + 0.16f * TileFractal(u * 8, v * 8, 8, 3, seed + 4));
        c = Scale(c, Bevel(fx, fy, 0.03, 0.03));
        for (double rx : {0.08, 0.92}) {
            for (double ry : {0.08, 0.92}) {
                const double dx = (fx - rx) * image.width / count, dy = (fy - ry) * image.height / count;
                const double d2 = dx * dx + dy * dy;
                if (d2 < 9)
                    c = Scale(p.Hue("rivet", FromHex(0xa0a4ac)), dy < 0 ? 1.2f : 0.8f);
            }
        }
        const double rust = p.Number("rust", 0);
        if (rust > 0) {
            const float r = TileFractal(u * 6, v * 6, 6, 4, seed + 5);
            if (r > 1 - rust)
                c = Mix(c, p.Hue("rust_colour", FromHex(0x8a4a20)), Clamp01((r - (1 - float(rust))) * 6));
        }
        return c;
    });
}

void Stripes(const Params& p, Image& image)
{
    const uint32_t seed = SeedOf(p);
    const int count = int(p.Number("count", 4));
    EachPixel(image, [&](double u, double v) {
        const double s = (u + v) * count;  // diagonal, repeats with the tile when it is square
        const bool first = (s - std::floor(s)) < 0.5;
        Colour c = first ? p.Hue("a", FromHex(0xe0b020)) : p.Hue("b", FromHex(0x202020));
        c = Scale(c, 0.85f + 0.3f * TileFractal(u * 8, v * 8, 8, 4, seed));
        return c;
    });
}

void Crystal(const Params& p, Image& image)
{
    const uint32_t seed = SeedOf(p);
    const int cells = int(p.Number("cells", 5));
    EachPixel(image, [&](double u, double v) {
        const Cell cell = TileCells(u * cells, v * cells, cells, seed);
        const float facet = HashUnit(uint32_t(cell.id), 1, 19, seed);
        Colour c = Mix(p.Hue("base", FromHex(0x5030a0)), p.Hue("light", FromHex(0xb090f0)), facet * 0.7f);
        c = Scale(c, 0.8f + 0.5f * cell.nearest);
        const float edge = cell.second - cell.nearest;
        if (edge < 0.05f)
            c = Mix(p.Hue("edge", FromHex(0xf0e0ff)), c, edge / 0.05f);
        return c;
    });
}

void Marble(const Params& p, Image& image)
{
    const uint32_t seed = SeedOf(p);
    const int period = int(p.Number("period", 4));
    EachPixel(image, [&](double u, double v) {
        const float n = TileFractal(u * period, v * period, period, 5, seed);
        const float vein = float(std::fabs(std::sin((u + v + n * 1.6) * 2 * std::numbers::pi * p.Number("veins", 2))));
        Colour c = p.Hue("base", FromHex(0xe8e4dc));
        c = Scale(c, 0.94f + 0.1f * TileNoise(u * 16, v * 16, 16, seed + 1));
        const float t = Clamp01((0.12f - vein) / 0.12f);
        return Mix(c, p.Hue("vein", FromHex(0x9098a8)), t * 0.8f);
    });
}

// Molten rock: a dark, cooling crust broken by a winding net of glowing cracks (yellow-white at
// their hearts, orange, then deep red into the crust), with pools where the melt shows through.
// The cracks follow the middle contour of a warped noise field, so they run and branch the way
// a flow's skin tears, not around round cells.
void Molten(const Params& p, Image& image)
{
    const uint32_t seed = SeedOf(p);
    const int period = int(p.Number("period", 3));
    const double width = p.Number("crack", 0.09);
    const double pool = p.Number("pool", 0.62);  // noise level above which the melt is open
    const Colour hot = p.Hue("hot", FromHex(0xfff2a0));
    const Colour glow = p.Hue("glow", FromHex(0xff8a16));
    const Colour deep = p.Hue("deep", FromHex(0xb82408));
    const Colour crust = p.Hue("crust", FromHex(0x2a1a16));
    EachPixel(image, [&](double u, double v) {
        const double wu = u + 0.07 * (TileFractal(u * 4, v * 4, 4, 3, seed) - 0.5);
        const double wv = v + 0.07 * (TileFractal(u * 4, v * 4, 4, 3, seed + 1) - 0.5);
        const float big = TileFractal(wu * period, wv * period, period, 4, seed + 2);
        const float fine = TileFractal(wu * period * 2, wv * period * 2, period * 2, 3, seed + 3);
        const double ridge = std::min(std::fabs(big - 0.5) / width, std::fabs(fine - 0.5) / (width * 0.6));
        // Heat: 1 in a crack's heart, falling off across it; the open pools are all hot.
        double heat = std::max(0.0, 1.0 - ridge);
        const float open = TileFractal(u * 2, v * 2, 2, 3, seed + 4);
        if (open > pool)
            heat = std::max(heat, std::min(1.0, 0.55 + (open - pool) * 6));
        Colour c = Scale(crust, 0.75f + 0.5f * TileFractal(u * 16, v * 16, 16, 3, seed + 5));
        const float halo = Clamp01(float(1.0 - ridge / 2.5));
        c = Mix(c, Scale(deep, 0.55f), halo * 0.5f);  // the crust glows red beside a crack
        if (heat > 0) {
            const float t = float(heat);
            Colour melt = t < 0.45f ? Mix(deep, glow, t / 0.45f) : Mix(glow, hot, (t - 0.45f) / 0.55f);
            melt = Scale(melt, 0.92f + 0.16f * TileNoise(u * 24, v * 24, 24, seed + 6));
            c = Mix(c, melt, Clamp01(t * 2.2f));
        }
        return c;
    });
}

// A rock face of layered stone: beds of uneven height and their own tone, split by upright
// joints that do not line up from bed to bed (and are missing in some), each bed lit along
// its top lip and shadowed under it, weathered by fine noise and dark fissures.
void RockFace(const Params& p, Image& image)
{
    const uint32_t seed = SeedOf(p);
    const int beds = int(p.Number("beds", 5));
    const int joints = int(p.Number("joints", 3));
    const Colour crack = p.Hue("crack", FromHex(0x2a241e));
    EachPixel(image, [&](double u, double v) {
        const double wobble = 0.7 * (TileFractal(u * 3, v * 3, 3, 3, seed) - 0.5);
        const double bv = v * beds + wobble;
        const int bed = int(std::floor(bv));
        const double fy = bv - bed;
        const uint32_t b = uint32_t((bed % beds + beds) % beds);
        const float tone = HashUnit(b, 0, 41, seed);
        Colour c = Mix(p.Hue("rock", FromHex(0x8a7c6a)), p.Hue("rock2", FromHex(0x6a5e50)), tone);
        c = Scale(c, 0.72f + 0.56f * TileFractal(u * 8, v * 8, 8, 5, seed + 1));
        c = Scale(c, 0.86f + 0.28f * TileNoise(u * 42, v * 42, 42, seed + 4));  // grain
        // Upright joints, shifted per bed and bent, missing in every third bed.
        if (HashUnit(b, 2, 41, seed) > 0.33f) {
            const double ju =
                u * joints + HashUnit(b, 1, 41, seed) + 0.12 * (TileFractal(u * 6, v * 6, 6, 2, seed + 2) - 0.5);
            const double fx = ju - std::floor(ju);
            const double joint = std::min(fx, 1 - fx) * image.width / joints;
            if (joint < 1.4)
                c = Mix(crack, c, float(joint / 1.4) * 0.6f);
        }
        // Fissures: thin dark lines where a second noise crosses its middle.
        const float f = TileFractal(u * 5, v * 5, 5, 3, seed + 3);
        if (std::fabs(f - 0.5f) < 0.012f)
            c = Mix(crack, c, 0.45f);
        // Each bed's top lip catches the light, its underside lies in shadow.
        if (fy < 0.07)
            c = Scale(c, 1.28f);
        else if (fy > 0.86)
            c = Mix(c, crack, float((fy - 0.86) / 0.14) * 0.75f);
        return c;
    });
}

// Scree: loose stones of many sizes and greys lying on dust, each lit from above.
void Scree(const Params& p, Image& image)
{
    const uint32_t seed = SeedOf(p);
    EachPixel(image, [&](double u, double v) { return Ground(p, u, v, seed); });
    const int count = int(p.Number("count", 260));
    const double size = p.Number("size", 4);
    for (int i = 0; i < count; ++i) {
        const double x = HashUnit(uint32_t(i), 0, 43, seed) * image.width;
        const double y = HashUnit(uint32_t(i), 1, 43, seed) * image.height;
        const float tone = HashUnit(uint32_t(i), 2, 43, seed);
        const Colour c = Mix(p.Hue("stone", FromHex(0x9a9288)), p.Hue("stone2", FromHex(0x5e5850)), tone);
        const double r = size * (0.5 + HashUnit(uint32_t(i), 3, 43, seed));
        const double squash = 0.55 + 0.3 * HashUnit(uint32_t(i), 4, 43, seed);
        for (int wy = -1; wy <= 1; ++wy) {
            for (int wx = -1; wx <= 1; ++wx) {
                const double sx = x + wx * image.width, sy = y + wy * image.height;
                FillEllipse(image, sx + 0.6, sy + 1.0, r, r * squash, Scale(p.Hue("dust", FromHex(0x3a342c)), 0.6f));
                FillEllipse(image, sx, sy, r, r * squash, Scale(c, 0.8f));
                FillEllipse(image, sx - r * 0.2, sy - r * squash * 0.25, r * 0.65, r * squash * 0.5, Scale(c, 1.15f));
            }
        }
    }
}

void Grate(const Params& p, Image& image)
{
    const uint32_t seed = SeedOf(p);
    const int count = int(p.Number("count", 4));
    EachPixel(image, [&](double u, double v) {
        const double fx = u * count - std::floor(u * count), fy = v * count - std::floor(v * count);
        const double bar = p.Number("bar", 0.25);
        Colour c;
        if (fx < bar || fy < bar) {
            c = p.Hue("metal", FromHex(0x707078));
            c = Scale(c, fx < bar ? 0.9f + 0.4f * float(fx / bar) : 0.9f + 0.4f * float(fy / bar));
        } else {
            c = Scale(p.Hue("hole", FromHex(0x181818)), 0.8f + 0.4f * TileNoise(u * 8, v * 8, 8, seed));
        }
        return c;
    });
}

void RoofTiles(const Params& p, Image& image)
{
    const uint32_t seed = SeedOf(p);
    const int rows = int(p.Number("rows", 6)), cols = int(p.Number("cols", 6));
    EachPixel(image, [&](double u, double v) {
        const double ry = v * rows;
        const int row = int(ry);
        const double rx = u * cols + (row % 2) * 0.5;
        const int col = int(std::floor(rx)) % cols;
        const double fx = rx - std::floor(rx) - 0.5, fy = ry - row;
        // Scalloped lower edge: the tile ends in a half circle.
        const double bottom = 0.55 + 0.45 * std::sqrt(std::fmax(0.0, 1 - 4 * fx * fx));
        const float tone = HashUnit(uint32_t(col), uint32_t(row), 31, seed);
        Colour c = Mix(p.Hue("tile", FromHex(0xa04030)), p.Hue("tile2", FromHex(0x803020)), tone);
        c = Scale(c, 0.85f + 0.3f * TileFractal(u * 8, v * 8, 8, 3, seed));
        if (fy > bottom)
            return Scale(p.Hue("shadow", FromHex(0x402018)), 1.0f);
        return Scale(c, float(0.75 + 0.45 * fy / bottom));
    });
}

// A column of light: upright shafts of glow of uneven width and strength, brightest where they
// cross, rippling slowly upwards, with sparks of white rising in them; amber at its dim edges,
// white at its heart.
void Beam(const Params& p, Image& image)
{
    const uint32_t seed = SeedOf(p);
    const int shafts = int(p.Number("shafts", 7));
    const Colour haze = p.Hue("haze", FromHex(0xb86a18));
    const Colour glow = p.Hue("glow", FromHex(0xffc050));
    const Colour core = p.Hue("core", FromHex(0xfffae6));
    EachPixel(image, [&](double u, double v) {
        double light = 0.15;
        for (int k = 0; k < shafts; ++k) {
            const double centre = HashUnit(uint32_t(k), 0, 47, seed);
            const double width = 0.025 + 0.06 * HashUnit(uint32_t(k), 1, 47, seed);
            const double strength = 0.35 + 0.5 * HashUnit(uint32_t(k), 2, 47, seed);
            double du = std::fabs(u - centre);
            du = std::min(du, 1 - du);  // the shafts wrap round the picture's sides
            // Each shaft swells and thins along its height.
            const double ripple = 0.65 + 0.7 * TileFractal(u * 4, v * 4, 4, 2, seed + 1 + uint32_t(k));
            light += strength * ripple * std::exp(-(du * du) / (width * width));
        }
        const float t = Clamp01(float(light));
        Colour c = Mix(haze, glow, t);
        c = Mix(c, core, Clamp01(float((light - 0.7) / 0.5)));
        return Scale(c, 0.92f + 0.12f * TileNoise(u * 32, v * 32, 32, seed + 9));
    });
    const int sparks = int(p.Number("sparks", 40));
    for (int i = 0; i < sparks; ++i) {
        const double x = HashUnit(uint32_t(i), 3, 47, seed) * image.width;
        const double y = HashUnit(uint32_t(i), 4, 47, seed) * image.height;
        const double r = 0.6 + 0.9 * HashUnit(uint32_t(i), 5, 47, seed);
        for (int wy = -1; wy <= 1; ++wy)
            for (int wx = -1; wx <= 1; ++wx)
                FillEllipse(image, x + wx * image.width, y + wy * image.height, r, r * 1.8, core);
    }
}

// Stage 4's pictures.

// A column of light seen from the side: rings of glow that waver round it, each its own
// height and strength, on a hazy glow that brightens to white where the rings crowd together.
void LightRings(const Params& p, Image& image)
{
    const uint32_t seed = SeedOf(p);
    const int rings = int(p.Number("rings", 5));
    const Colour haze = p.Hue("haze", FromHex(0x6a38c0));
    const Colour glow = p.Hue("glow", FromHex(0xc8a0ff));
    const Colour core = p.Hue("core", FromHex(0xfcf6ff));
    EachPixel(image, [&](double u, double v) {
        double light = 0.2 + 0.15 * TileFractal(u * 4, v * 2, 4, 3, seed);
        for (int k = 0; k < rings; ++k) {
            // Rings at even heights, each wavering round the column by its own noise.
            const double centre = (k + 0.5) / rings + 0.12 / rings * (TileNoise(u * 3, k, 3, seed + 1) - 0.5);
            const double width = (0.1 + 0.12 * HashUnit(uint32_t(k), 0, 53, seed)) / rings;
            const double strength = 0.5 + 0.5 * HashUnit(uint32_t(k), 1, 53, seed);
            double dv = std::fabs(v - centre);
            dv = std::min(dv, 1 - dv);  // the rings wrap from the bottom to the top
            light += strength * std::exp(-(dv * dv) / (width * width));
        }
        Colour c = Mix(haze, glow, Clamp01(float(light)));
        return Mix(c, core, Clamp01(float((light - 0.8) / 0.4)));
    });
}

// Columnar basalt. From above (view=top): six-sided column ends in rows, each its own tone,
// slightly domed, split by dark joints in which embers glow where `ember` is above 0. From the
// side (view=side): upright columns of uneven width with cross-joints at their own heights.
void Basalt(const Params& p, Image& image)
{
    const uint32_t seed = SeedOf(p);
    const bool side = p.Text("view", "top") == "side";
    const int cols = int(p.Number("cols", 5));
    const int rows = 2 * int(p.Number("rows", 3));  // even, so that the offset rows tile
    const double ember = p.Number("ember", 0);
    const Colour rock = p.Hue("rock", FromHex(0x3c3a3e)), rock2 = p.Hue("rock2", FromHex(0x2c2a30));
    const Colour joint = p.Hue("joint", FromHex(0x121014)), glow = p.Hue("glow", FromHex(0xff6a1a));
    EachPixel(image, [&](double u, double v) {
        int id = 0;
        double nearest = 9, second = 9, fx = 0.5;
        if (side) {
            // Column edges at hashed places along u; cross-joints at hashed heights per column.
            const double x = u * cols;
            const int col = int(x);
            const double f = x - col;
            fx = f;
            const double crack = HashUnit(uint32_t(col), 1, 59, seed);
            double fv = v - crack;
            fv -= std::floor(fv);
            nearest = std::min(f, 1 - f) * 2;  // 0 at a column's edge
            second = std::min(fv, 1 - fv) * 2 * cols;
            id = col * 2 + (fv < 0.5 ? 0 : 1);
        } else {
            // Offset rows of column centres; the nearest centre owns the pixel.
            const double y = v * rows;
            const int row = int(std::floor(y));
            for (int dr = -1; dr <= 1; ++dr) {
                const int r = row + dr;
                const double offset = (((r % 2) + 2) % 2) * 0.5;
                const double x = u * cols - offset;
                for (int dc = -1; dc <= 1; ++dc) {
                    const int c = int(std::floor(x)) + dc;
                    const double cx = c + 0.5, cy = r + 0.5;
                    const double dx = (x - cx) / cols, dy = (y - cy) / rows;
                    const double d = std::sqrt(dx * dx + dy * dy) * cols;  // in column widths
                    if (d < nearest) {
                        second = nearest;
                        nearest = d;
                        id = (((c % cols) + cols) % cols) + cols * (((r % rows) + rows) % rows);
                    } else if (d < second) {
                        second = d;
                    }
                }
            }
        }
        const float tone = HashUnit(uint32_t(id), 2, 59, seed);
        Colour c = Mix(rock, rock2, tone);
        c = Scale(c, 0.8f + 0.4f * TileFractal(u * 16, v * 16, 16, 3, seed + 3));  // grain
        if (side) {
            c = Scale(c, float(0.8 + 0.35 * std::sin(fx * std::numbers::pi)));   // rounded column
            c = Scale(c, 0.9f + 0.2f * TileNoise(u * 64, v * 4, 64, seed + 4));  // upright grain
            if (nearest < 0.08 || second < 0.12)
                c = Mix(joint, c, float(std::min(nearest / 0.08, second / 0.12)) * 0.5f);
            return c;
        }
        c = Scale(c, float(1.1 - 0.3 * nearest));  // domed: lighter in the middle
        const double edge = second - nearest;
        if (edge < 0.1) {
            Colour j = joint;
            if (ember > 0) {
                const float heat = TileFractal(u * 4, v * 4, 4, 3, seed + 5);
                j = Mix(joint, glow, Clamp01(float((heat - (1 - ember)) * 4)) * float(1 - edge / 0.1));
            }
            c = Mix(j, c, float(edge / 0.1) * 0.6f);
        }
        return c;
    });
}

// Dressed stone in courses of uneven height, each course cut into blocks of uneven length,
// every block chamfered (lit above, shaded below), sooted towards its foot and chipped.
void Ashlar(const Params& p, Image& image)
{
    const uint32_t seed = SeedOf(p);
    const int courses = int(p.Number("courses", 3));
    const int blocks = int(p.Number("blocks", 3));
    const double joint = p.Number("joint_width", 1.5) / image.height;
    const Colour stone = p.Hue("stone", FromHex(0x5a5458)), stone2 = p.Hue("stone2", FromHex(0x48424a));
    const Colour mortar = p.Hue("mortar", FromHex(0x1c1a1e)), soot = p.Hue("soot", FromHex(0x201c1c));
    // Course tops: uneven heights that add up to the picture's height.
    double tops[17] = {0};
    const int n = std::clamp(courses, 1, 16);
    double total = 0;
    for (int k = 0; k < n; ++k) {
        total += 0.7 + 0.6 * HashUnit(uint32_t(k), 0, 61, seed);
        tops[k + 1] = total;
    }
    EachPixel(image, [&](double u, double v) {
        int course = 0;
        while (course + 1 < n && v * total >= tops[course + 1])
            ++course;
        const double height = (tops[course + 1] - tops[course]) / total;
        const double fy = (v - tops[course] / total) / height;
        // Joints at hashed places, shifted per course.
        double x = u * blocks + HashUnit(uint32_t(course), 1, 61, seed) * blocks;
        const int block = int(std::floor(x));
        double fx = x - block;
        const double stretch =
            0.35 * (HashUnit(uint32_t(((block % blocks) + blocks) % blocks), uint32_t(course), 62, seed) - 0.5);
        fx = std::clamp(fx + stretch * std::sin(fx * std::numbers::pi), 0.0, 1.0);
        const double jx = joint * image.height / image.width * blocks, jy = joint / height;
        if (fx < jx || fy < jy)
            return Scale(mortar, 0.85f + 0.3f * TileNoise(u * 32, v * 32, 32, seed));
        const uint32_t key = uint32_t(((block % blocks) + blocks) % blocks) + 31u * uint32_t(course);
        Colour c = Mix(stone, stone2, HashUnit(key, 2, 61, seed));
        c = Scale(c, 0.82f + 0.36f * TileFractal(u * 16, v * 16, 16, 4, seed + 1));
        c = Mix(c, soot, Clamp01(float((fy - 0.55) * 1.4)) * 0.5f * TileNoise(u * 8, v * 8, 8, seed + 2));
        const double cy = (fy - jy) / (1 - jy), cx = (fx - jx) / (1 - jx);
        c = Scale(c, Bevel(cx, cy, 0.04, 0.1));
        if (TileFractal(u * 32, v * 32, 32, 2, seed + 3) > 0.78f)  // chips
            c = Scale(c, 0.7f);
        return c;
    });
}

// Forged iron plates: hammer marks (shallow dents lit from above), the plates' seams with a
// row of domed rivets along each, a blue-and-straw heat tint beside the seams, and rust that
// gathers where `rust` is above 0.
void Forged(const Params& p, Image& image)
{
    const uint32_t seed = SeedOf(p);
    const int plates = int(p.Number("plates", 2));
    const int dents = int(p.Number("dents", 12));
    const Colour iron = p.Hue("iron", FromHex(0x5a5c64)), rivet = p.Hue("rivet", FromHex(0x8a8c94));
    const Colour tint = p.Hue("tint", FromHex(0x5a5a8a)), straw = p.Hue("straw", FromHex(0x9a8450));
    const double rust = p.Number("rust", 0);
    EachPixel(image, [&](double u, double v) {
        Colour c = Scale(iron, 0.9f + 0.2f * TileFractal(u * 8, v * 8, 8, 3, seed));
        // Hammer marks: the nearest of a jittered grid of dents shades its slope.
        const double x = u * dents, y = v * dents;
        double shade = 0, best = 9;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int cx = int(std::floor(x)) + dx, cy = int(std::floor(y)) + dy;
                const uint32_t wx = uint32_t(((cx % dents) + dents) % dents),
                               wy = uint32_t(((cy % dents) + dents) % dents);
                const double px = cx + 0.2 + 0.6 * HashUnit(wx, wy, 67, seed);
                const double py = cy + 0.2 + 0.6 * HashUnit(wx, wy, 68, seed);
                const double d = std::hypot(x - px, y - py);
                if (d < best) {
                    best = d;
                    shade = d < 0.55 ? (y - py) / 0.55 : 0;  // lit on the side away from the light
                }
            }
        }
        c = Scale(c, float(1.0 + 0.22 * shade));
        // Seams and rivets.
        const double fx = u * plates - std::floor(u * plates), fy = v * plates - std::floor(v * plates);
        const double seam = std::min(std::min(fx, 1 - fx), std::min(fy, 1 - fy)) * image.width / plates;
        if (seam < 8)
            c = Mix(c, Mix(tint, straw, float(seam / 8)), float(0.35 * (1 - seam / 8)));
        if (seam < 1.2)
            c = Scale(c, 0.45f);
        const int perSide = 4;
        for (int k = 0; k < perSide; ++k) {
            const double along = (k + 0.5) / perSide;
            for (int s = 0; s < 2; ++s) {
                const double rx = s == 0 ? along : 0.06, ry = s == 0 ? 0.06 : along;
                double ddx = fx - rx, ddy = fy - ry;
                ddx -= std::round(ddx);
                ddy -= std::round(ddy);
                const double px = ddx * image.width / plates, py = ddy * image.height / plates;
                const double d2 = px * px + py * py;
                if (d2 < 6)  // a dome: lit at its top left, shaded at its foot
                    c = Scale(rivet, float(1.05 - 0.12 * (px + py) / 2.5 - 0.05 * d2));
            }
        }
        if (rust > 0) {
            const float r = TileFractal(u * 5, v * 5, 5, 4, seed + 7);
            const float streak = TileNoise(u * 24, v * 3, 24, seed + 8);
            if (r * 0.7f + streak * 0.3f > 1 - rust)
                c = Mix(c, p.Hue("rust_colour", FromHex(0x7a3a1a)),
                        Clamp01((r * 0.7f + streak * 0.3f - (1 - float(rust))) * 5));
        }
        return c;
    });
}

// Stage 1's pictures: the walled garden.

// Whole cells modulo a period, for patterns laid out on a repeating grid.
int WrapCell(int v, int period)
{
    return ((v % period) + period) % period;
}

// Calls draw(dx, dy) for the picture's own place and its eight neighbours one picture away,
// so that a shape drawn at x + dx, y + dy near an edge goes on at the opposite edge.
void InNineCopies(const Image& image, const std::function<void(double, double)>& draw)
{
    for (int wy = -1; wy <= 1; ++wy)
        for (int wx = -1; wx <= 1; ++wx)
            draw(wx * image.width, wy * image.height);
}

// A garden wall in Flemish bond: every course alternates stretchers and headers, each header
// centred on the stretcher below it. The headers are burnt darker at their ends; every brick
// has its own tone, sanded grain, softened corners and patches of lime bloom; the mortar is
// struck back, so a shadow lies under each brick's top joint.
void FlemishBricks(const Params& p, Image& image)
{
    const uint32_t seed = SeedOf(p);
    const int rows = 2 * int(p.Number("courses", 5));   // even, so that the offset courses tile
    const int pairs = int(p.Number("pairs", 3));        // stretcher-and-header pairs across
    const double units = pairs * 3.0;                   // a stretcher is 2 units, a header 1
    const double joint = p.Number("joint_width", 1.6);  // in pixels
    const Colour brick = p.Hue("brick", FromHex(0xa85a3a)), brick2 = p.Hue("brick2", FromHex(0x8a4028));
    const Colour header = p.Hue("header", FromHex(0x5a3040)), mortar = p.Hue("mortar", FromHex(0xc8bca8));
    const Colour bloom = p.Hue("bloom", FromHex(0xe0dccc));
    const double unitPx = image.width / units, coursePx = double(image.height) / rows;
    EachPixel(image, [&](double u, double v) {
        const double y = v * rows;
        const int course = int(std::floor(y));
        const double x = u * units + (course % 2) * 1.5;
        const int pair = int(std::floor(x / 3));
        const double inPair = x - pair * 3.0;
        const bool isHeader = inPair >= 2;
        const double length = isHeader ? 1 : 2;
        const double px = (isHeader ? inPair - 2 : inPair) * unitPx;  // pixels from the brick's left end
        const double py = (y - course) * coursePx;                    // pixels from the course's top
        const double w = length * unitPx, h = coursePx;
        const float grit = TileNoise(u * 64, v * 64, 64, seed + 1);
        // Distance inside the brick from its nearest joint, with the corners rounded off.
        const double ex = std::min(px, w - px) - joint / 2, ey = std::min(py, h - py) - joint / 2;
        const double r = 1.6;
        const double inside =
            (ex < r && ey < r) ? r - std::hypot(r - std::max(ex, -1.0), r - std::max(ey, -1.0)) : std::min(ex, ey);
        if (inside < 0) {
            Colour m = Scale(mortar, 0.82f + 0.3f * grit);
            if (py < joint + 1.2 && py > h / 2)  // under the brick above: in its shadow
                m = Scale(m, 0.75f);
            return m;
        }
        const uint32_t key = uint32_t(WrapCell(pair, pairs) * 2 + (isHeader ? 1 : 0));
        const uint32_t row = uint32_t(WrapCell(course, rows));
        Colour c = Mix(brick, brick2, HashUnit(key, row, 71, seed));
        if (isHeader)  // burnt ends, darker towards the middle of the face
            c = Mix(c, header, 0.55f + 0.3f * HashUnit(key, row, 72, seed));
        c = Scale(c, 0.88f + 0.24f * TileFractal(u * 16, v * 16, 16, 3, seed + 2));
        if (HashUnit(uint32_t(u * 1024), uint32_t(v * 1024), 73, seed) < 0.06f)  // sand grains
            c = Scale(c, grit < 0.5f ? 0.8f : 1.18f);
        const float lime = TileFractal(u * 6, v * 6, 6, 3, seed + 3);
        if (lime > 0.64f)
            c = Mix(c, bloom, Clamp01((lime - 0.64f) * 4) * 0.45f);
        if (inside < 1.2)  // the arris: lit on top, shaded below
            c = Scale(c, py < h / 2 ? 1.16f : 0.8f);
        return c;
    });
}

// Flagstones laid in a random rectangular pattern: stones of one, two or four squares of a
// grid that wraps, each riven (fine layers in a direction of its own) and of its own buff or
// grey, their edges worn uneven, moss growing in the joints.
void Flagstones(const Params& p, Image& image)
{
    const uint32_t seed = SeedOf(p);
    const int n = std::clamp(int(p.Number("grid", 4)), 2, 16);
    const Colour stone = p.Hue("stone", FromHex(0xc0b294)), stone2 = p.Hue("stone2", FromHex(0x9c9484));
    const Colour moss = p.Hue("moss", FromHex(0x4a6a2a)), earth = p.Hue("earth", FromHex(0x4a3e30));
    const double joint = p.Number("joint_width", 2.2) / image.width * n;  // in squares
    // Lay the stones: in scan order, each free square starts a stone of a hashed size, made
    // smaller where it would cover a square already laid (the grid wraps, so the pattern tiles).
    int owner[16][16], startX[16 * 16], startY[16 * 16], ow[16 * 16], oh[16 * 16];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            owner[i][j] = -1;
    int stones = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (owner[i][j] >= 0)
                continue;
            const int w = HashUnit(uint32_t(i), uint32_t(j), 81, seed) < 0.55f ? 2 : 1;
            const int h = HashUnit(uint32_t(i), uint32_t(j), 82, seed) < 0.5f ? 2 : 1;
            auto fits = [&](int ww, int hh) {
                for (int a = 0; a < hh; ++a)
                    for (int b = 0; b < ww; ++b)
                        if (owner[(i + a) % n][(j + b) % n] >= 0)
                            return false;
                return true;
            };
            int sw = 1, sh = 1;  // a single square always fits: it is free
            for (const auto& [tw, th] : {std::pair{w, h}, std::pair{1, h}, std::pair{w, 1}}) {
                if (fits(tw, th)) {
                    sw = tw, sh = th;
                    break;
                }
            }
            for (int a = 0; a < sh; ++a)
                for (int b = 0; b < sw; ++b)
                    owner[(i + a) % n][(j + b) % n] = stones;
            startX[stones] = j, startY[stones] = i, ow[stones] = sw, oh[stones] = sh;
            ++stones;
        }
    }
    EachPixel(image, [&](double u, double v) {
        // Worn edges: the joints wander a little.
        const double x = u * n + 0.06 * (TileFractal(u * 8, v * 8, 8, 2, seed + 1) - 0.5);
        const double y = v * n + 0.06 * (TileFractal(u * 8, v * 8, 8, 2, seed + 2) - 0.5);
        const int cx = WrapCell(int(std::floor(x)), n), cy = WrapCell(int(std::floor(y)), n);
        const int s = owner[cy][cx];
        const double fx = (WrapCell(cx - startX[s], n) + (x - std::floor(x))) / ow[s];
        const double fy = (WrapCell(cy - startY[s], n) + (y - std::floor(y))) / oh[s];
        const double edge = std::min(std::min(fx, 1 - fx) * ow[s], std::min(fy, 1 - fy) * oh[s]);  // in squares
        if (edge < joint / 2) {
            const float m = TileFractal(u * 24, v * 24, 24, 2, seed + 3);
            return Scale(Mix(earth, moss, Clamp01(m * 1.6f - 0.2f)), 0.8f + 0.4f * m);
        }
        const uint32_t id = uint32_t(s);
        Colour c = Mix(stone, stone2, HashUnit(id, 0, 83, seed));
        c = Scale(c, 0.9f + 0.2f * TileFractal(u * 8, v * 8, 8, 4, seed + 4));
        // Riven layers: fine bands across the stone in its own direction, broken by noise.
        const double a = HashUnit(id, 1, 83, seed) * std::numbers::pi;
        const double along = (u * std::cos(a) + v * std::sin(a)) * image.width;
        const float layer = float(std::sin(along * 0.35 + 9 * TileFractal(u * 6, v * 6, 6, 2, seed + 5)));
        c = Scale(c, 1.0f + 0.035f * layer);
        // Weathering: darker and lighter patches of their own on each stone.
        c = Scale(c, 0.86f + 0.28f * TileFractal(u * 4 + id * 0.37, v * 4, 4, 3, seed + 6 + id));
        if (HashUnit(uint32_t(u * 2048), uint32_t(v * 2048), 84, seed) < 0.04f)  // mica and grit
            c = Scale(c, 1.15f);
        // Worn towards the joints: the edges are rounded and darker.
        const double bevel = edge - joint / 2;
        if (bevel < 0.06)
            c = Scale(c, float(0.72 + 0.28 * bevel / 0.06));
        return c;
    });
}

// Decking boards: long boards with flowing grain lines that swerve round knots, each board its
// own tone, narrow gaps between them, butt joints of its own, and screw heads in straight rows
// where the joists run under the boards.
void Decking(const Params& p, Image& image)
{
    const uint32_t seed = SeedOf(p);
    const int boards = int(p.Number("boards", 5));
    const int joists = int(p.Number("joists", 2));
    const Colour wood = p.Hue("wood", FromHex(0xb07a44)), wood2 = p.Hue("wood2", FromHex(0x8e5e30));
    const Colour line = p.Hue("grain", FromHex(0x5e3a1c)), gap = p.Hue("gap", FromHex(0x2a1a0e));
    const Colour screw = p.Hue("screw", FromHex(0x6c6a68));
    const double boardPx = double(image.height) / boards;
    EachPixel(image, [&](double u, double v) {
        const int board = int(v * boards);
        const double across = v * boards - board;  // 0..1 over the board's width
        const uint32_t b = uint32_t(board);
        // Each board has one butt joint at its own place, away from the joists.
        double a = u + HashUnit(b, 0, 91, seed);
        a -= std::floor(a);
        Colour c = Mix(wood, wood2, HashUnit(b, 1, 91, seed));
        // Grain: contour lines of the distance across the board, bent by noise and by knots.
        double bend = 0.35 * (TileFractal(u * 3, v * boards, 3, 3, seed + b) - 0.5);
        const double knotU = HashUnit(b, 2, 91, seed), knotV = 0.3 + 0.4 * HashUnit(b, 3, 91, seed);
        double du = u - knotU;
        du -= std::round(du);
        const double kx = du * image.width, ky = (across - knotV) * boardPx;
        const double kd = std::hypot(kx * 0.45, ky);
        const bool hasKnot = HashUnit(b, 4, 91, seed) < 0.6f;
        if (hasKnot)
            bend += 2.2 * std::exp(-kd * kd / 18.0) * (ky >= 0 ? 1 : -1) * 0.25;
        const double g = (across + bend) * 7 + HashUnit(b, 5, 91, seed);
        const double ring = std::fabs(g - std::round(g));
        c = Scale(c, 0.9f + 0.2f * TileNoise(u * 96, v * 8, 96, seed + 20));  // fine fibres
        if (ring < 0.09)
            c = Mix(c, line, float(0.55 * (1 - ring / 0.09)));
        if (hasKnot && kd < 2.6)
            c = Mix(Scale(line, 0.7f), c, float(kd / 2.6) * 0.5f);
        // Gaps between the boards, lit top edge and shaded lower edge.
        const double edgePx = std::min(across, 1 - across) * boardPx;
        if (edgePx < 1.1)
            return gap;
        if (across < 0.5 && edgePx < 2.2)
            c = Scale(c, 1.15f);
        else if (edgePx < 2.2)
            c = Scale(c, 0.78f);
        if (std::min(a, 1 - a) * image.width < 0.8)
            return Scale(gap, 1.3f);
        // Screws: two per board on each joist line.
        for (int j = 0; j < joists; ++j) {
            double ju = u - (j + 0.5) / joists;
            ju -= std::round(ju);
            for (double side : {0.28, 0.72}) {
                const double sx = ju * image.width, sy = (across - side) * boardPx;
                const double d2 = sx * sx + sy * sy;
                if (d2 < 1.8)
                    c = Scale(screw, float(1.05 - 0.15 * (sx + sy)));
                else if (d2 < 3.2)
                    c = Scale(c, 0.7f);  // the dimple round the head
            }
        }
        return c;
    });
}

// Dressed stone slabs: each slab has a smooth margin draft round its edge and a field tooled
// with fine parallel chisel lines (across on one slab, along on the next), its own tone, fine
// pitting, and a thin lime joint.
void TooledSlabs(const Params& p, Image& image)
{
    const uint32_t seed = SeedOf(p);
    const int count = int(p.Number("count", 2));
    const Colour stone = p.Hue("stone", FromHex(0xc4beb0)), stone2 = p.Hue("stone2", FromHex(0xaaa496));
    const Colour joint = p.Hue("joint", FromHex(0x6a665e));
    const double slabPx = double(image.width) / count;
    const double jointPx = p.Number("joint_width", 1.6), margin = p.Number("margin", 5);
    EachPixel(image, [&](double u, double v) {
        const int sx = int(u * count), sy = int(v * count);
        const double px = (u * count - sx) * slabPx, py = (v * count - sy) * slabPx;
        const double edge = std::min(std::min(px, slabPx - px), std::min(py, slabPx - py));
        if (edge < jointPx / 2)
            return Scale(joint, 0.85f + 0.3f * TileNoise(u * 64, v * 64, 64, seed));
        const uint32_t id = uint32_t(sx + 17 * sy);
        Colour c = Mix(stone, stone2, HashUnit(id, 0, 97, seed));
        c = Scale(c, 0.92f + 0.16f * TileFractal(u * 8, v * 8, 8, 3, seed + 1));
        const double inside = edge - jointPx / 2;
        if (inside > margin) {
            // The tooled field: chisel lines a few pixels apart, each of its own depth, wavering.
            const bool across = (sx + sy) % 2 == 0;
            const double t = across ? py : px, s = across ? u : v;
            const double w = t / 2.4 + 0.18 * (TileNoise(s * 16, t / 8, 16, seed + 2) - 0.5);
            const double f = w - std::floor(w);
            const float depth = 0.5f + 0.5f * HashUnit(uint32_t(std::floor(w)), id, 98, seed);
            if (f < 0.3)
                c = Scale(c, 1.0f - 0.13f * depth * float(1 - f / 0.3));
            else if (f < 0.45)
                c = Scale(c, 1.06f);
        } else if (inside < 1.2) {  // the slab's arris
            c = Scale(c, py < slabPx / 2 && py < px + 0.5 && py < slabPx - px ? 1.14f : 0.84f);
        } else {
            c = Scale(c, 1.04f);  // the draft is rubbed smooth
        }
        if (HashUnit(uint32_t(u * 2048), uint32_t(v * 2048), 99, seed) < 0.03f)  // pitting
            c = Scale(c, 0.78f);
        return c;
    });
}

// Garden earth seen in a cut: dark crumbly loam with lighter clods (each lit above, its
// shadow below), small stones, and pale root threads wandering through it.
void Loam(const Params& p, Image& image)
{
    const uint32_t seed = SeedOf(p);
    const Colour soil = p.Hue("soil", FromHex(0x5a3e26)), soil2 = p.Hue("soil2", FromHex(0x3e2a1a));
    const Colour clod = p.Hue("clod", FromHex(0x7a5634)), pebble = p.Hue("pebble", FromHex(0x9a9080));
    const Colour root = p.Hue("root", FromHex(0xb89a70));
    EachPixel(image, [&](double u, double v) {
        const float n = TileFractal(u * 6, v * 6, 6, 4, seed);
        Colour c = Mix(soil2, soil, Clamp01(n * 1.6f - 0.3f));
        c = Scale(c, 0.82f + 0.36f * TileNoise(u * 48, v * 48, 48, seed + 1));  // crumb
        if (HashUnit(uint32_t(u * 1024), uint32_t(v * 1024), 101, seed) < 0.05f)
            c = Scale(c, 0.6f);  // pores
        return c;
    });
    const int roots = int(p.Number("roots", 6));
    for (int i = 0; i < roots; ++i) {  // a root: a wandering thread of short strokes
        double x = HashUnit(uint32_t(i), 0, 103, seed) * image.width;
        double y = HashUnit(uint32_t(i), 1, 103, seed) * image.height;
        double heading = HashUnit(uint32_t(i), 2, 103, seed) * 2 * std::numbers::pi;
        const int steps = 10 + int(14 * HashUnit(uint32_t(i), 3, 103, seed));
        for (int k = 0; k < steps; ++k) {
            heading += (HashUnit(uint32_t(i), uint32_t(k), 104, seed) - 0.5) * 1.1;
            const double nx = x + std::cos(heading) * 3, ny = y + std::sin(heading) * 3;
            const double r = 0.55 * (1 - 0.5 * k / steps);
            InNineCopies(image,
                         [&](double dx, double dy) { FillCapsule(image, x + dx, y + dy, nx + dx, ny + dy, r, root); });
            x = nx, y = ny;
        }
    }
    const int clods = int(p.Number("clods", 60));
    for (int i = 0; i < clods; ++i) {
        const double x = HashUnit(uint32_t(i), 0, 105, seed) * image.width;
        const double y = HashUnit(uint32_t(i), 1, 105, seed) * image.height;
        const double r = 1.5 + 2.5 * HashUnit(uint32_t(i), 2, 105, seed);
        const bool stone = HashUnit(uint32_t(i), 3, 105, seed) < 0.3f;
        const Colour c = Scale(stone ? pebble : clod, 0.8f + 0.35f * HashUnit(uint32_t(i), 4, 105, seed));
        const double squash = stone ? 0.65 : 0.8;
        InNineCopies(image, [&](double dx, double dy) {
            const double ax = x + dx, ay = y + dy;
            FillEllipse(image, ax + 0.4, ay + 1.0, r, r * squash, Scale(soil2, 0.55f));  // shadow
            FillEllipse(image, ax, ay, r, r * squash, c);
            FillEllipse(image, ax - r * 0.25, ay - r * squash * 0.3, r * 0.55, r * squash * 0.45,
                        Scale(c, stone ? 1.25f : 1.15f));
        });
    }
}

// Raked sand: the rake's furrows in gentle waves (each ridge lit on the side facing the light,
// its furrow in shade), over fine grains of light and dark sand and a few small pebbles.
void RakedSand(const Params& p, Image& image)
{
    const uint32_t seed = SeedOf(p);
    const int ridges = int(p.Number("ridges", 10));
    const int waves = int(p.Number("waves", 2));
    const Colour sand = p.Hue("sand", FromHex(0xd8c08a)), dark = p.Hue("dark", FromHex(0xa88c5c));
    const Colour light = p.Hue("light", FromHex(0xf0e0b4));
    EachPixel(image, [&](double u, double v) {
        const double wave =
            0.035 * std::sin(u * waves * 2 * std::numbers::pi) + 0.02 * (TileFractal(u * 4, v * 4, 4, 2, seed) - 0.5);
        const double phase = (v + wave) * ridges * 2 * std::numbers::pi;
        const float slope = float(std::cos(phase)), height = float(std::sin(phase));
        Colour c = Scale(sand, 0.95f + 0.1f * TileFractal(u * 8, v * 8, 8, 3, seed + 1));
        c = slope > 0 ? Mix(c, light, 0.45f * slope) : Mix(c, dark, -0.5f * slope);
        c = Scale(c, 1.0f + 0.04f * height);
        const float grain = HashUnit(uint32_t(u * 4096), uint32_t(v * 4096), 107, seed);
        if (grain < 0.08f)
            c = Scale(c, 0.82f);
        else if (grain > 0.93f)
            c = Mix(c, light, 0.6f);
        return c;
    });
    const int pebbles = int(p.Number("pebbles", 8));
    for (int i = 0; i < pebbles; ++i) {
        const double x = HashUnit(uint32_t(i), 0, 109, seed) * image.width;
        const double y = HashUnit(uint32_t(i), 1, 109, seed) * image.height;
        const double r = 0.9 + 1.2 * HashUnit(uint32_t(i), 2, 109, seed);
        const Colour c = Mix(p.Hue("pebble", FromHex(0x8a7e6e)), p.Hue("pebble2", FromHex(0xb0a490)),
                             HashUnit(uint32_t(i), 3, 109, seed));
        InNineCopies(image, [&](double dx, double dy) {
            const double ax = x + dx, ay = y + dy;
            FillEllipse(image, ax + 0.4, ay + 0.7, r, r * 0.7, Scale(dark, 0.7f));
            FillEllipse(image, ax, ay, r, r * 0.7, c);
            FillEllipse(image, ax - r * 0.25, ay - r * 0.2, r * 0.45, r * 0.3, Scale(c, 1.25f));
        });
    }
}

// A meadow seen from above: tufts of blades fanning out from their roots, dark at the root and
// sunlit at the tips, close enough to hide most of the shaded turf under them; flowers where
// `flowers` is above 0.
void Meadow(const Params& p, Image& image)
{
    const uint32_t seed = SeedOf(p);
    const Colour turf = p.Hue("turf", FromHex(0x2e5a20)), turf2 = p.Hue("turf2", FromHex(0x3e7028));
    const Colour blade = p.Hue("blade", FromHex(0x4a8a32)), blade2 = p.Hue("blade2", FromHex(0x6aa840));
    const Colour tip = p.Hue("tip", FromHex(0x9acc5a));
    EachPixel(image, [&](double u, double v) {
        Colour c = Mix(turf, turf2, TileFractal(u * 4, v * 4, 4, 3, seed));
        return Scale(c, 0.85f + 0.3f * TileNoise(u * 32, v * 32, 32, seed + 1));
    });
    struct Tuft {
        double x, y;
        int index;
    };
    const int count = std::clamp(int(p.Number("tufts", 240)), 0, 4096);
    std::vector<Tuft> tufts;
    for (int i = 0; i < count; ++i)
        tufts.push_back(
            {HashUnit(uint32_t(i), 0, 111, seed) * image.width, HashUnit(uint32_t(i), 1, 111, seed) * image.height, i});
    // Back to front: a tuft nearer the picture's foot covers the roots of the ones above it.
    std::sort(tufts.begin(), tufts.end(), [](const Tuft& a, const Tuft& b) { return a.y < b.y; });
    for (const Tuft& t : tufts) {
        const uint32_t i = uint32_t(t.index);
        const int blades = 5 + int(5 * HashUnit(i, 2, 111, seed));
        const float lit = HashUnit(i, 3, 111, seed);
        for (int k = 0; k < blades; ++k) {
            const uint32_t kk = uint32_t(k);
            const double angle = (HashUnit(i, kk, 112, seed) - 0.5) * 1.3;  // radians off upright
            const double length = 3 + 4.5 * HashUnit(i, kk, 113, seed);
            const double rx = t.x + (HashUnit(i, kk, 114, seed) - 0.5) * 3;
            const double ry = t.y + (HashUnit(i, kk, 115, seed) - 0.5) * 2;
            const double ex = rx + std::sin(angle) * length, ey = ry - std::cos(angle) * length;
            const double mx = (rx + ex) / 2, my = (ry + ey) / 2;
            const Colour body = Scale(Mix(blade, blade2, HashUnit(i, kk, 116, seed)), 0.8f + 0.35f * lit);
            const Colour top = Mix(body, tip, 0.35f + 0.4f * lit);
            InNineCopies(image, [&](double dx, double dy) {
                FillCapsule(image, rx + dx, ry + dy, mx + dx, my + dy, 0.6, Scale(body, 0.75f));
                FillCapsule(image, mx + dx, my + dy, ex + dx, ey + dy, 0.45, top);
            });
        }
    }
    const int flowers = std::clamp(int(p.Number("flowers", 0)), 0, 4096);
    for (int i = 0; i < flowers; ++i) {
        const double x = HashUnit(uint32_t(i), 0, 117, seed) * image.width;
        const double y = HashUnit(uint32_t(i), 1, 117, seed) * image.height;
        const bool second = HashUnit(uint32_t(i), 2, 117, seed) < 0.5f;
        const Colour petal = second ? p.Hue("flower2", FromHex(0xf4f4f4)) : p.Hue("flower", FromHex(0xf0d030));
        const double turn = HashUnit(uint32_t(i), 3, 117, seed);
        InNineCopies(image, [&](double dx, double dy) {
            const double fx = x + dx, fy = y + dy;
            FillEllipse(image, fx + 0.5, fy + 0.9, 2.4, 2.0, Scale(turf, 0.6f));  // its shadow
            for (int k = 0; k < 5; ++k) {
                const double a = (k + turn) * 2 * std::numbers::pi / 5;
                FillEllipse(image, fx + std::cos(a) * 1.5, fy + std::sin(a) * 1.5, 1.2, 1.2,
                            Scale(petal, k < 2 ? 1.0f : 0.9f));
            }
            FillEllipse(image, fx, fy, 0.9, 0.9, p.Hue("heart", FromHex(0xe08020)));
        });
    }
}

// A clipped hedge: small pointed leaves in every direction, packed in clumps; the leaves at the
// front of a clump catch the light, those deep in the hollows between clumps lie in shade.
void ClippedHedge(const Params& p, Image& image)
{
    const uint32_t seed = SeedOf(p);
    const Colour shade = p.Hue("shade", FromHex(0x122a10));
    const Colour leaf = p.Hue("leaf", FromHex(0x2e6424)), leaf2 = p.Hue("leaf2", FromHex(0x5a9a38));
    const int clumps = int(p.Number("clumps", 4));
    EachPixel(image,
              [&](double u, double v) { return Scale(shade, 0.8f + 0.4f * TileFractal(u * 8, v * 8, 8, 3, seed)); });
    struct Leaf {
        double x, y, depth;
        int index;
    };
    const int count = std::clamp(int(p.Number("count", 900)), 0, 8192);
    std::vector<Leaf> leaves;
    for (int i = 0; i < count; ++i) {
        const double x = HashUnit(uint32_t(i), 0, 121, seed) * image.width;
        const double y = HashUnit(uint32_t(i), 1, 121, seed) * image.height;
        // How far out of the hedge the leaf stands: the clumps' noise, and some scatter.
        const double depth =
            0.75 * TileFractal(x / image.width * clumps, y / image.height * clumps, clumps, 3, seed + 2) +
            0.25 * HashUnit(uint32_t(i), 2, 121, seed);
        leaves.push_back({x, y, depth, i});
    }
    std::sort(leaves.begin(), leaves.end(), [](const Leaf& a, const Leaf& b) { return a.depth < b.depth; });
    const double size = p.Number("size", 3.2);
    for (const Leaf& l : leaves) {
        const uint32_t i = uint32_t(l.index);
        const double angle = HashUnit(i, 3, 121, seed) * 2 * std::numbers::pi;
        const double length = size * (0.8 + 0.5 * HashUnit(i, 4, 121, seed)), width = length * 0.42;
        const float light = Clamp01(float((l.depth - 0.2) * 1.6));
        const Colour c = Scale(Mix(leaf, leaf2, HashUnit(i, 5, 121, seed) * 0.5f + light * 0.5f), 0.55f + 0.6f * light);
        const double ax = std::cos(angle), ay = std::sin(angle);
        // A pointed leaf: a lens along its axis, then a smaller, lighter one above its middle
        // where the light falls on it.
        const auto lens = [&](double ox, double oy, double scale) {
            std::vector<double> xy;
            for (int side = 1; side >= -1; side -= 2) {
                for (int k = 0; k <= 8; ++k) {
                    const double t = side * (-1 + k / 4.0);
                    const double w = width * scale * (1 - t * t) / 2;
                    xy.push_back(ox + ax * t * length * scale / 2 - ay * side * w);
                    xy.push_back(oy + ay * t * length * scale / 2 + ax * side * w);
                }
            }
            return xy;
        };
        InNineCopies(image, [&](double dx, double dy) {
            const double cx = l.x + dx, cy = l.y + dy;
            FillPolygon(image, lens(cx, cy, 1.0), c);
            FillPolygon(image, lens(cx - 0.2, cy - 0.35, 0.55), Scale(c, 1.22f));
        });
    }
}

}  // namespace

bool DrawPattern(const std::string& pattern, const Params& params, Image& image, std::string* error)
{
    if (pattern == "checker") {
        const int cell = int(params.Number("cell", 4));
        EachPixel(image, [&](double u, double v) {
            const int x = int(u * image.width) / cell, y = int(v * image.height) / cell;
            return (x + y) % 2 ? params.Hue("b", FromHex(0x909090)) : params.Hue("a", FromHex(0x808080));
        });
    } else if (pattern == "ground") {
        const uint32_t seed = SeedOf(params);
        EachPixel(image, [&](double u, double v) { return Ground(params, u, v, seed); });
    } else if (pattern == "bricks") {
        Bricks(params, image);
    } else if (pattern == "planks") {
        Planks(params, image);
    } else if (pattern == "tiles") {
        Tiles(params, image);
    } else if (pattern == "cobble") {
        Cobble(params, image);
    } else if (pattern == "metal") {
        Metal(params, image);
    } else if (pattern == "stripes") {
        Stripes(params, image);
    } else if (pattern == "crystal") {
        Crystal(params, image);
    } else if (pattern == "marble") {
        Marble(params, image);
    } else if (pattern == "molten") {
        Molten(params, image);
    } else if (pattern == "rockface") {
        RockFace(params, image);
    } else if (pattern == "scree") {
        Scree(params, image);
    } else if (pattern == "grate") {
        Grate(params, image);
    } else if (pattern == "rings") {
        LightRings(params, image);
    } else if (pattern == "basalt") {
        Basalt(params, image);
    } else if (pattern == "ashlar") {
        Ashlar(params, image);
    } else if (pattern == "forged") {
        Forged(params, image);
    } else if (pattern == "roof") {
        RoofTiles(params, image);
    } else if (pattern == "beam") {
        Beam(params, image);
    } else if (pattern == "flemish") {
        FlemishBricks(params, image);
    } else if (pattern == "flagstones") {
        Flagstones(params, image);
    } else if (pattern == "decking") {
        Decking(params, image);
    } else if (pattern == "tooled") {
        TooledSlabs(params, image);
    } else if (pattern == "loam") {
        Loam(params, image);
    } else if (pattern == "raked") {
        RakedSand(params, image);
    } else if (pattern == "meadow") {
        Meadow(params, image);
    } else if (pattern == "hedge") {
        ClippedHedge(params, image);
    } else {
        *error = "unknown pattern \"" + pattern + "\"";
        return false;
    }
    return true;
}
