// title.cpp: the title picture: a night sky over floating blocks, the three figures, and the
// game's name written large with SDL2_ttf in the font that fontconfig finds for the name given.
#include "artgen.h"

#include <algorithm>
#include <cmath>

namespace {

// Paints the coverage `mask` at (x, y), coloured by `colour(row fraction)`.
template <typename F>
void PaintMask(Image& image, const Image& mask, int x0, int y0, F colour)
{
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            const int tx = x0 + x, ty = y0 + y;
            // Masks may hang over any border; the part outside is dropped.
            if (tx < 0 || ty < 0 || tx >= image.width || ty >= image.height)
                continue;
            // The fraction runs over the mask's height, not the image's, from 0 in the first row
            // to just under 1 in the last.
            Colour c = colour(float(y) / float(mask.height));
            // Only the mask's alpha counts; its own colour is ignored.
            c.a *= PixelAt(mask, x, y).a;
            PixelAt(image, tx, ty) = Over(c, PixelAt(image, tx, ty));
        }
    }
}

// A block seen from above and in front: top, front and right side.
void DrawBlock(Image& image, double x, double y, double w, double h, double depth, Colour top, Colour side)
{
    // The depth runs right and up, y growing downwards: depth 40 shifts the back edge by 24 across
    // and 18 up. (x, y) is therefore the front face's top left corner, and the top face lies above
    // it.
    const double dx = depth * 0.6, dy = depth * 0.45;
    FillPolygon(image, {x, y, x + w, y, x + w + dx, y - dy, x + dx, y - dy}, top);
    FillPolygon(image, {x, y, x + w, y, x + w, y + h, x, y + h}, side);
    FillPolygon(image, {x + w, y, x + w + dx, y - dy, x + w + dx, y + h - dy, x + w, y + h}, Scale(side, 0.7f));
    // A darker lip, 3 pixels high, along the front's upper edge. It comes last because the front
    // face would cover it.
    FillRect(image, x, y, x + w, y + 3, Scale(top, 0.8f));
}

// Draws the figure on a transparent square of its own and blends that in with its top left corner
// at (x, y), cut to whole pixels. Parts beyond the image are skipped.
void PlaceFigure(Image& image, const std::string& kind, bool front, double x, double y, int size, const Params& params)
{
    Image view = MakeImage(size, size, Colour{0, 0, 0, 0});
    DrawFigureView(kind, front, params, view);
    for (int j = 0; j < size; ++j) {
        for (int i = 0; i < size; ++i) {
            const int tx = int(x) + i, ty = int(y) + j;
            if (tx < 0 || ty < 0 || tx >= image.width || ty >= image.height)
                continue;
            PixelAt(image, tx, ty) = Over(PixelAt(view, i, j), PixelAt(image, tx, ty));
        }
    }
}

}  // namespace

// Paints from back to front, so the order of the steps decides what covers what. On failure it
// returns false with `error` set, and the image already holds everything but the name.
bool DrawTitle(const Params& params, Image& image, std::string* error)
{
    const uint32_t seed = uint32_t(params.Number("seed", 1));
    const int w = image.width, h = image.height;
    // Sky: dark at the top, where the game writes its two lines, towards teal at the horizon.
    const Colour skyTop = params.Hue("sky_top", FromHex(0x06101c)), skyLow = params.Hue("sky_low", FromHex(0x1e6470));
    for (int y = 0; y < h; ++y) {
        // The low colour is reached at 72% of the height and held below. Squaring t keeps the
        // upper part dark longer: at 36% of the height the mix is only a quarter.
        const float t = Clamp01(float(y) / float(h * 0.72));
        for (int x = 0; x < w; ++x)
            PixelAt(image, x, y) = Mix(skyTop, skyLow, t * t);
    }
    // The second hash argument, 0, 1 or 2, gives each star separate values for x, y and
    // brightness, and brightness is used as alpha.
    for (int i = 0; i < 140; ++i) {
        const double x = HashUnit(uint32_t(i), 0, 41, seed) * w,
                     y = 48 + HashUnit(uint32_t(i), 1, 41, seed) * (h * 0.5);
        const float bright = 0.4f + 0.6f * HashUnit(uint32_t(i), 2, 41, seed);
        FillEllipse(image, x, y, 1.1, 1.1, Colour{1, 1, 0.9f, bright});
    }
    const double moonX = w * 0.925, moonY = h * 0.16;
    // The faint halo goes first; the disc then covers all but its outer 8 pixels.
    FillEllipse(image, moonX, moonY, 34, 34, Colour{1, 0.97f, 0.85f, 0.15f});
    FillEllipse(image, moonX, moonY, 26, 26, FromHex(0xf4ecd0));
    FillEllipse(image, moonX - 8, moonY - 5, 6, 5, FromHex(0xdcd2b4));
    FillEllipse(image, moonX + 9, moonY + 7, 4, 4, FromHex(0xdcd2b4));
    // Far hills.
    for (int layer = 0; layer < 2; ++layer) {
        // The outline starts at the bottom left, follows the ridge in steps of 8 pixels and
        // returns through the bottom right corner, so the polygon fills down to the image's lower
        // edge. The second layer's base line is 8% of the height lower, and it is painted over the
        // first.
        std::vector<double> hill{0, double(h)};
        for (int x = 0; x <= w; x += 8) {
            const float n = TileFractal(x / 160.0, layer * 3.0, 4, 3, seed + uint32_t(layer));
            hill.push_back(x);
            hill.push_back(h * (0.58 + 0.08 * layer) - n * 70);
        }
        hill.push_back(w);
        hill.push_back(h);
        FillPolygon(image, hill, layer == 0 ? FromHex(0x12404a) : FromHex(0x0e3038));
    }
    // Floating blocks and the ground path.
    const Colour grass = params.Hue("grass", FromHex(0x5aa040)), earth = params.Hue("earth", FromHex(0x7a5434));
    // Blocks and figures use fixed pixel positions, unlike the sky, moon and hills, which follow
    // the image size. Moving a block means moving the figure that stands on it.
    DrawBlock(image, 60, 250, 90, 40, 40, grass, earth);
    DrawBlock(image, 470, 230, 110, 46, 44, grass, earth);
    DrawBlock(image, 250, 318, 70, 30, 30, FromHex(0xb8b0a0), FromHex(0x8a8478));
    DrawBlock(image, -20, 400, 300, 90, 60, grass, earth);
    DrawBlock(image, 330, 390, 340, 100, 60, grass, earth);
    // The three figures.
    PlaceFigure(image, "hero", true, 110, 290, 120, params);
    PlaceFigure(image, "imp", true, 430, 300, 96, params);
    // This square ends at y = 226 + 90 = 316, within the top face of the stone block, which spans
    // 304.5 to 318.
    PlaceFigure(image, "fairy", true, 242, 226, 90, params);

    // The name.
    const std::string fontFile = FindFontFile(params.Text("font", "IPAPGothic"));
    // An empty path is how FindFontFile reports failure.
    if (fontFile.empty()) {
        *error = "fontconfig finds no font for " + params.Text("font", "IPAPGothic");
        return false;
    }
    const std::string text = params.Text("text", "pellmoor");
    const int size = int(params.Number("size", 116)), outline = 7;
    Image fill, edge;
    // The same text twice, plain and widened by the outline. If the first rendering fails the
    // second is not tried, so `error` keeps the first message.
    const bool ok =
        RenderText(fontFile, size, 0, text, &fill, error) && RenderText(fontFile, size, outline, text, &edge, error);
    if (!ok)
        return false;
    // Centred on the plain text. Text wider than the image gives a negative x, which PaintMask
    // clips evenly at both sides.
    const int x = (w - fill.width) / 2, y = int(params.Number("text_top", 70));
    // The outlined mask has an extra border of `outline` pixels, so it is shifted back by that
    // much to line up with the fill. Shadow, edge and fill must be painted in this order, each
    // partly covering the one before.
    PaintMask(image, edge, x - outline + 6, y - outline + 8, [](float) { return Colour{0, 0, 0, 0.45f}; });  // shadow
    PaintMask(image, edge, x - outline, y - outline, [](float) { return FromHex(0x1a1024); });
    const Colour upper = params.Hue("text_top_colour", FromHex(0xfff2a0)),
                 lower = params.Hue("text_low_colour", FromHex(0xf08a20));
    // The upper colour holds for the first quarter of the height and the lower one from 0.85 down;
    // at 0.55 they mix equally.
    PaintMask(image, fill, x, y, [&](float t) { return Mix(upper, lower, Clamp01((t - 0.25f) / 0.6f)); });
    return true;
}

// Everything is laid out as fractions of the shorter side, measured from the top left corner. It
// needs no font and always returns true.
bool DrawIcon(const Params& params, Image& image, std::string*)
{
    const double s = std::min(image.width, image.height);
    // A rounded square of night sky, dark at the top towards teal at the bottom.
    const Colour skyTop = params.Hue("sky_top", FromHex(0x0a1a2e)), skyLow = params.Hue("sky_low", FromHex(0x2a7a86));
    // Serves only as a mask: its alpha becomes the icon's shape, and its white is never shown.
    Image sky = MakeImage(image.width, image.height, Colour{0, 0, 0, 0});
    const double r = s * 0.18, m = s * 0.02;
    // Two crossing rectangles leave the corners open, and four circles fill them. For s = 100 the
    // square runs from 2 to 98 with circles of radius 18 centred at 20 and 80.
    FillRect(sky, m + r, m, s - m - r, s - m, Colour{1, 1, 1, 1});
    FillRect(sky, m, m + r, s - m, s - m - r, Colour{1, 1, 1, 1});
    for (double cx : {m + r, s - m - r})
        for (double cy : {m + r, s - m - r})
            FillEllipse(sky, cx, cy, r, r, Colour{1, 1, 1, 1});
    for (int y = 0; y < image.height; ++y) {
        const float t = Clamp01(float(y) / float(s));
        for (int x = 0; x < image.width; ++x) {
            Colour c = Mix(skyTop, skyLow, t);
            c.a = PixelAt(sky, x, y).a;
            // Assigned rather than blended, so whatever the image held is replaced and the corners
            // become transparent.
            PixelAt(image, x, y) = c;
        }
    }
    FillEllipse(image, s * 0.78, s * 0.2, s * 0.08, s * 0.08, FromHex(0xf4ecd0));
    // A grass block in the lower part, the hero standing on it.
    DrawBlock(image, s * 0.14, s * 0.7, s * 0.58, s * 0.2, s * 0.2, params.Hue("top", FromHex(0x5aa83c)),
              params.Hue("side", FromHex(0x7a5432)));
    const int figure = int(s * 0.62);
    // Centred across, with 8% of the figure's square below the block's front edge, so the feet
    // come down onto the top face. For s = 100 the square is 62 wide, starts at (19, 12) and ends
    // at y = 74, the edge being at 70.
    PlaceFigure(image, "hero", true, s * 0.5 - figure * 0.5, s * 0.7 - figure * 0.92, figure, params);
    return true;
}
