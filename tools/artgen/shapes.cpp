// shapes.cpp: antialiased filled shapes (4 by 4 samples a pixel), outlines, mirroring and
// colour bleeding for pictures with transparent parts.
#include "artgen.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Samples along each axis of a pixel, so a pixel takes 16 tests and its coverage moves in steps of
// 1/16.
constexpr int kSamples = 4;

// Shared by the four Fill functions: `inside` is asked about points in image coordinates, where
// pixel x spans x to x + 1. The box only limits which pixels are tested, so it must enclose the
// shape or the shape is cut off at its edge.
void Paint(Image& image, double x0, double y0, double x1, double y1, const std::function<bool(double, double)>& inside,
           Colour c)
{
    // Clamping lets shapes hang over the border. A box wholly outside leaves the first index above
    // the last, as with x0 = 700 in an image 640 wide (700 against 639), and nothing is drawn.
    const int ix0 = std::max(0, int(std::floor(x0))), iy0 = std::max(0, int(std::floor(y0)));
    const int ix1 = std::min(image.width - 1, int(std::ceil(x1))), iy1 = std::min(image.height - 1, int(std::ceil(y1)));
    for (int y = iy0; y <= iy1; ++y) {
        for (int x = ix0; x <= ix1; ++x) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // The half step centres the samples in their cells, at 0.125, 0.375, 0.625 and
                    // 0.875 of the pixel.
                    if (inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples))
                        ++hits;
                }
            }
            if (hits == 0)
                continue;
            Colour top = c;
            // Coverage scales the colour's own alpha: 8 hits of 16 with alpha 0.5 blend at 0.25.
            top.a *= float(hits) / (kSamples * kSamples);
            PixelAt(image, x, y) = Over(top, PixelAt(image, x, y));
        }
    }
}

}  // namespace

void FillEllipse(Image& image, double cx, double cy, double rx, double ry, Colour c)
{
    Paint(
        image, cx - rx, cy - ry, cx + rx, cy + ry,
        [&](double x, double y) {
            const double u = (x - cx) / rx, v = (y - cy) / ry;
            return u * u + v * v <= 1;
        },
        c);
}

// `xy` holds x, y pairs and the outline closes itself, so the first point need not be repeated.
// Where the outline crosses itself, areas enclosed an even number of times stay empty.
void FillPolygon(Image& image, const std::vector<double>& xy, Colour c)
{
    // The box starts inside out so that the first point sets all four sides. With no points it
    // stays that way, Paint visits no pixel, and the n - 1 below is never evaluated.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        x0 = std::min(x0, xy[i]);
        x1 = std::max(x1, xy[i]);
        y0 = std::min(y0, xy[i + 1]);
        y1 = std::max(y1, xy[i + 1]);
    }
    const size_t n = xy.size() / 2;
    Paint(
        image, x0, y0, x1, y1,
        [&](double x, double y) {
            bool in = false;
            // j trails i by one point and starts at the last, which supplies the closing edge.
            for (size_t i = 0, j = n - 1; i < n; j = i++) {
                const double xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
                // Counts the edges crossed by a ray going right from the sample. The uneven
                // comparison skips horizontal edges, so yj - yi is never zero here, and counts a
                // shared corner once. In a square from 0 to 4, point (1, 1) crosses only the edge
                // at x = 4 and is inside.
                if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                    in = !in;
            }
            return in;
        },
        c);
}

void FillRect(Image& image, double x0, double y0, double x1, double y1, Colour c)
{
    // The right and bottom sides are excluded, so two rectangles that share an edge never both
    // claim a sample on it.
    Paint(
        image, x0, y0, x1, y1, [&](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }, c);
}

void FillCapsule(Image& image, double x0, double y0, double x1, double y1, double radius, Colour c)
{
    const double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
    Paint(
        image, std::min(x0, x1) - radius, std::min(y0, y1) - radius, std::max(x0, x1) + radius,
        std::max(y0, y1) + radius,
        [&](double x, double y) {
            // Position along the segment of the point nearest the sample, 0 at the first end and 1
            // at the second. Equal ends would divide by zero, so they use t = 0 and give a circle.
            double t = length2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / length2 : 0;
            // Clamping makes the round caps: for (0, 0) to (10, 0), sample (13, 4) has t = 1.3,
            // becomes 1, and lies 5 from the end.
            t = std::clamp(t, 0.0, 1.0);
            const double ex = x0 + t * dx - x, ey = y0 + t * dy - y;
            return ex * ex + ey * ey <= radius * radius;
        },
        c);
}

// Each pixel looks for the strongest layer alpha within `width` and paints the outline at that
// strength under the layer. The layer must be at least as wide and high as the image, because the
// last step reads it at the image's coordinates without a range test.
void CompositeOutlined(Image& image, const Image& layer, double width, Colour outline)
{
    const int reach = int(std::ceil(width));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            float around = 0;
            for (int dy = -reach; dy <= reach; ++dy) {
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    if (sx < 0 || sy < 0 || sx >= layer.width || sy >= layer.height)
                        continue;
                    const double d = std::sqrt(double(dx * dx + dy * dy));
                    if (d > width + 0.5)
                        continue;
                    // Fades the ring's outer edge over one pixel: with width 2, distance 1.5
                    // counts fully, 2 counts half and 2.5 nothing.
                    const float falloff = d <= width - 0.5 ? 1.0f : float(width + 0.5 - d);
                    // The maximum, not a sum, keeps the ring even where many layer pixels are
                    // near.
                    around = std::max(around, layer.pixels[size_t(sy) * size_t(layer.width) + size_t(sx)].a * falloff);
                }
            }
            Colour ring = outline;
            ring.a *= around;
            Colour& target = PixelAt(image, x, y);
            target = Over(layer.pixels[size_t(y) * size_t(layer.width) + size_t(x)], Over(ring, target));
        }
    }
}

void MirrorHorizontally(Image& image)
{
    for (int y = 0; y < image.height; ++y) {
        // Stops at half the width, since going on would swap each pair back. An odd middle column
        // stays put.
        for (int x = 0; x < image.width / 2; ++x)
            std::swap(PixelAt(image, x, y), PixelAt(image, image.width - 1 - x, y));
    }
}

// Gives fully transparent pixels the colour of their nearest visible surroundings while their
// alpha stays 0, so that filtering across an edge doesn't mix in an unrelated colour.
void BleedIntoTransparent(Image& image)
{
    std::vector<char> known(image.pixels.size());
    bool any = false;
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        known[i] = image.pixels[i].a > 0;
        any = any || known[i];
    }
    if (!any)
        return;
    for (bool changed = true; changed;) {
        changed = false;
        // New pixels are marked in a copy, so one pass grows the colour by exactly one ring and
        // the scan order has no influence on the averages.
        std::vector<char> next = known;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const size_t i = size_t(y) * size_t(image.width) + size_t(x);
                if (known[i])
                    continue;
                float r = 0, g = 0, b = 0;
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int sx = x + dx, sy = y + dy;
                        if (sx < 0 || sy < 0 || sx >= image.width || sy >= image.height)
                            continue;
                        const size_t j = size_t(sy) * size_t(image.width) + size_t(sx);
                        if (!known[j])
                            continue;
                        r += image.pixels[j].r;
                        g += image.pixels[j].g;
                        b += image.pixels[j].b;
                        ++n;
                    }
                }
                if (n == 0)
                    continue;
                // A plain average of the known neighbours, however faint they are; visible pixels
                // are never rewritten.
                image.pixels[i] = Colour{r / n, g / n, b / n, 0};
                next[i] = 1;
                changed = true;
            }
        }
        known = next;
    }
}
