// map.cpp: pellmoor-stage map: a top-down picture of a stage read through the game's readers:
// the tops of the blocks shaded by height, the player's start with its heading, the enemies
// with their chase radius, the goal with its radius, a scale bar and a height legend.
#include "stage_tool.h"

#include <artgen.h>
#include <simulation/simulation.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kChaseRadius = 3.0;  // world units: enemies chase within this
constexpr double kGoalRadius = 0.3;   // world units: the stage is cleared within this
// The strip of height colours ends 48 pixels into this band, so another row must fit in what
// remains or the band must grow.
constexpr int kLegendHeight = 66;     // pixels below the map for the scale bar and legend

// Height colour: deep blue at the lowest top, through green and yellow, to red at the highest.
Colour HeightColour(double t)
{
    static const Colour stops[5] = {FromHex(0x203c8c), FromHex(0x2a8a8a), FromHex(0x5aae3c), FromHex(0xe0c040),
                                    FromHex(0xd0502a)};
    t = std::clamp(t, 0.0, 1.0) * 4;
    // The cap at 3 keeps i + 1 inside the five stops when t is 1: there i is 3 and the mix is
    // wholly the last stop. An input of 0.6 becomes 2.4, which is stop 2 mixed 0.4 of the way to
    // stop 3.
    const int i = std::min(3, int(t));
    return Mix(stops[i], stops[i + 1], float(t - i));
}

// The top faces of the blocks (normals pointing up), the highest point of each pixel winning.
void DrawTops(Image& image, const MapView& view, double lowTop, double highTop)
{
    // Height of the surface now showing at each pixel. The start value lies below any real block,
    // so the first face to reach a pixel is drawn.
    std::vector<double> height(image.pixels.size(), -1e300);
    for (int b = 0; b < kMaxBlocks; ++b) {
        if (!blocks[b].active)
            continue;
        for (int f = 0; f < 6; ++f) {
            const D3DXVECTOR3& n = faceNormals[b][f];
            // Skips walls and undersides; the negated test also skips a normal that is not a
            // number. DrawStageMap uses the same limit to find lowTop and highTop, so change both
            // together or the colours will no longer span the faces drawn.
            if (!(n.y > 0.05f))
                continue;
            std::vector<double> xy;
            for (int m = 0; m < 4; ++m) {
                const int k = kFaceCorners[f][m];
                xy.push_back(view.X(blocks[b].cornerX[k] * kWorldScale));
                xy.push_back(view.Y(blocks[b].cornerZ[k] * kWorldScale));
            }
            // The face's coverage, drawn into a scratch layer and merged by height.
            Image layer = MakeImage(image.width, image.height, Colour{0, 0, 0, 0});
            // Only the alpha of this layer is used. It tells which pixels the face covers, and how
            // much at its edges, before heights are compared.
            FillPolygon(layer, xy, Colour{1, 1, 1, 1});
            const D3DXPLANE& plane = facePlanes[b][f];
            for (int y = 0; y < image.height; ++y) {
                for (int x = 0; x < image.width; ++x) {
                    const float cover = PixelAt(layer, x, y).a;
                    if (cover <= 0)
                        continue;
                    // The pixel's centre taken back to world coordinates. Rows run downwards while
                    // z grows upwards, hence the subtraction from maxZ.
                    const double wx = view.minX + (x + 0.5) / view.scale, wz = view.maxZ - (y + 0.5) / view.scale;
                    // The plane equation a*x + b*y + c*z + d = 0 solved for y. A level top with b
                    // = 1 and d = -2 gives a height of 2 everywhere, and a sloped one is shaded
                    // pixel by pixel.
                    const double wy = -(plane.a * wx + plane.c * wz + plane.d) / plane.b;
                    const size_t i = size_t(y) * size_t(image.width) + size_t(x);
                    // The small tolerance lets faces of equal height through, so among level
                    // neighbours the later one is painted over the earlier.
                    if (wy < height[i] - 1e-9)
                        continue;
                    height[i] = wy;
                    // With all tops at one height the range is zero; the middle colour is used
                    // instead of dividing by it.
                    const double t = highTop > lowTop ? (wy - lowTop) / (highTop - lowTop) : 0.5;
                    Colour c = HeightColour(t);
                    const int32_t slot = blocks[b].faceTexture[f];
                    if (slot < 0 || slot >= kStageTextureCount)
                        c = Mix(c, FromHex(0xffffff), 0.5f);  // invisible
                    c.a = cover;
                    image.pixels[i] = Over(c, image.pixels[i]);
                }
            }
        }
    }
}

// Outlines of every block's footprint (the edges of its top and bottom rings, seen from above).
void DrawOutlines(Image& image, const MapView& view)
{
    for (int b = 0; b < kMaxBlocks; ++b) {
        if (!blocks[b].active)
            continue;
        for (int ring = 0; ring < 2; ++ring) {
            for (int m = 0; m < 4; ++m) {
                // Corners 0 to 3 form one ring and 4 to 7 the other. The remainder closes each
                // ring: in the second, the last edge runs from corner 7 to corner 4.
                const int k0 = ring * 4 + m, k1 = ring * 4 + (m + 1) % 4;
                FillCapsule(image, view.X(blocks[b].cornerX[k0] * kWorldScale),
                            view.Y(blocks[b].cornerZ[k0] * kWorldScale), view.X(blocks[b].cornerX[k1] * kWorldScale),
                            view.Y(blocks[b].cornerZ[k1] * kWorldScale), 0.6, Colour{0.05f, 0.05f, 0.1f, 0.55f});
            }
        }
    }
}

void Ring(Image& image, double cx, double cy, double radius, double width, Colour c)
{
    // About one segment per pixel of radius, which makes each roughly 6 pixels long; the minimum
    // of 24 keeps small rings round.
    const int steps = std::max(24, int(radius));
    for (int i = 0; i < steps; ++i) {
        const double a0 = 2 * 3.14159265358979 * i / steps, a1 = 2 * 3.14159265358979 * (i + 1) / steps;
        FillCapsule(image, cx + radius * std::cos(a0), cy + radius * std::sin(a0), cx + radius * std::cos(a1),
                    cy + radius * std::sin(a1), width, c);
    }
}

void DrawPlacements(Image& image, const MapView& view)
{
    // Markers grow with the scale but never fall below 5 pixels: at 48 pixels per unit the radius
    // is 10.56, at 6 it would be 1.32 and becomes 5.
    const double marker = std::max(5.0, 0.22 * view.scale);
    for (int i = 0; i < placementCount; ++i) {
        const Placement& p = placements[i];
        // Placement positions are used as they stand, while block corners need kWorldScale to
        // reach the same world units.
        const double x = view.X(p.pos.x), y = view.Y(p.pos.z);
        if (p.type == PlaceEnemy) {
            Ring(image, x, y, kChaseRadius * view.scale, 0.8, Colour{0.9f, 0.15f, 0.15f, 0.45f});
            FillEllipse(image, x, y, marker + 1.5, marker + 1.5, FromHex(0x200808));
            FillEllipse(image, x, y, marker, marker, FromHex(0xe0303a));
        } else if (p.type == PlaceGoal) {
            // The ring must stay visible around the star. Below 37.5 pixels per unit the marker
            // size decides, and the ring is then larger than the true goal radius.
            Ring(image, x, y, std::max(kGoalRadius * view.scale, marker + 3), 1.0, FromHex(0xffe060));
            std::vector<double> star;
            for (int k = 0; k < 10; ++k) {
                // Ten points, 36 degrees apart, alternate between the outer and inner radius.
                // Starting at minus a quarter turn puts the first tip at the top, because y grows
                // downwards in the picture.
                const double a = -3.14159265358979 / 2 + k * 3.14159265358979 / 5,
                             r = k % 2 ? marker * 0.5 : marker * 1.3;
                star.push_back(x + r * std::cos(a));
                star.push_back(y + r * std::sin(a));
            }
            FillPolygon(image, star, FromHex(0xffe060));
        }
    }
    for (int i = 0; i < placementCount; ++i) {  // the player over everything
        const Placement& p = placements[i];
        if (p.type != PlacePlayer)
            continue;
        const double x = view.X(p.pos.x), y = view.Y(p.pos.z);
        // Heading 0 gives (0, -1), straight up the picture, and a quarter turn gives (1, 0), to
        // the right.
        const double dx = std::sin(p.heading), dy = -std::cos(p.heading);  // +z is up the picture
        const double tip = std::max(20.0, marker * 3.2);
        // The wider dark line goes first so that the white one on top keeps a dark edge against
        // any block colour.
        FillCapsule(image, x, y, x + dx * tip, y + dy * tip, 2.5, FromHex(0x101020));
        FillCapsule(image, x, y, x + dx * tip, y + dy * tip, 1.5, FromHex(0xffffff));
        // The arrowhead: its point lies 6 pixels beyond the shaft, and its two base corners 5
        // pixels to either side, along the direction at right angles to the heading.
        FillPolygon(image,
                    {x + dx * (tip + 6), y + dy * (tip + 6), x + dx * tip - dy * 5, y + dy * tip + dx * 5,
                     x + dx * tip + dy * 5, y + dy * tip - dx * 5},
                    FromHex(0xffffff));
        FillEllipse(image, x, y, marker + 1.5, marker + 1.5, FromHex(0x101020));
        FillEllipse(image, x, y, marker, marker, FromHex(0x40a0ff));
    }
}

void DrawLabel(Image& image, const std::string& fontFile, const std::string& text, int x, int y)
{
    Image mask;
    std::string error;
    // Labels are optional: without a font, or when rendering fails, the picture is still made,
    // just without this text.
    if (fontFile.empty() || !RenderText(fontFile, 14, 0, text, &mask, &error))
        return;
    for (int j = 0; j < mask.height; ++j) {
        for (int i = 0; i < mask.width; ++i) {
            // Clips the text to the picture, since a long label or a position near the edge can
            // reach past it.
            if (x + i < 0 || y + j < 0 || x + i >= image.width || y + j >= image.height)
                continue;
            Colour c = FromHex(0xffffff);
            c.a = PixelAt(mask, i, j).a;
            PixelAt(image, x + i, y + j) = Over(c, PixelAt(image, x + i, y + j));
        }
    }
}

void DrawLegend(Image& image, int top, double scale, double lowTop, double highTop)
{
    const std::string fontFile = FindFontFile("IPAGothic");
    FillRect(image, 0, top, image.width, image.height, FromHex(0x182028));
    // Scale bar: a round number of world units about a fifth of the picture wide.
    double units = 1;
    // The candidates rise, so the last that fits in a quarter of the width wins, and 1 stays if
    // none fits. With a width of 900 and 48 pixels per unit the limit is 225: 2 units take 96
    // pixels and 5 would take 240, so the bar shows 2.
    for (double candidate : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0}) {
        if (candidate * scale <= image.width / 4.0)
            units = candidate;
    }
    const double bar = units * scale;
    FillRect(image, 12, top + 12, 12 + bar, top + 18, FromHex(0xffffff));
    // One tick per unit including both ends, so 5 units get six ticks. Bars of 20 or 50 units have
    // none.
    for (int i = 0; i <= int(units) && units <= 10; ++i) {
        FillRect(image, 12 + i * scale - 1, top + 8, 12 + i * scale + 1, top + 18, FromHex(0xffffff));
    }
    char text[96];
    std::snprintf(text, sizeof text, "%g world unit%s (%g file units)", units, units == 1 ? "" : "s", units * 10);
    DrawLabel(image, fontFile, text, int(bar) + 22, top + 6);
    // Heights of the block tops, in world units.
    for (int i = 0; i < 120; ++i)
        FillRect(image, 12 + i, top + 38, 13 + i, top + 48, HeightColour(i / 119.0));
    std::snprintf(text, sizeof text, "block tops from %.2f to %.2f high", lowTop, highTop);
    DrawLabel(image, fontFile, text, 142, top + 35);
}

}  // namespace

// Measures the stage, chooses a scale and paints in layers, each over the last: tops, outlines,
// placements, legend. It reads the game's global tables, so LoadStageForTool must have succeeded
// first. moreXZ holds extra points as x, z, x, z that must fit in the picture; an unpaired last
// number is ignored. The view handed back converts world positions to pixels of this same image.
bool DrawStageMap(const std::vector<double>& moreXZ, Image* image, MapView* view)
{
    double minX = 1e300, maxX = -1e300, minZ = 1e300, maxZ = -1e300, lowTop = 1e300, highTop = -1e300;
    auto extend = [&](double x, double z) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minZ = std::min(minZ, z);
        maxZ = std::max(maxZ, z);
    };
    for (int b = 0; b < kMaxBlocks; ++b) {
        if (!blocks[b].active)
            continue;
        for (int k = 0; k < 8; ++k)
            extend(blocks[b].cornerX[k] * kWorldScale, blocks[b].cornerZ[k] * kWorldScale);
        for (int f = 0; f < 6; ++f) {
            if (!(faceNormals[b][f].y > 0.05f))
                continue;
            for (int m = 0; m < 4; ++m) {
                const double y = blocks[b].cornerY[kFaceCorners[f][m]] * kWorldScale;
                lowTop = std::min(lowTop, y);
                highTop = std::max(highTop, y);
            }
        }
    }
    for (int i = 0; i < placementCount; ++i)
        extend(placements[i].pos.x, placements[i].pos.z);
    for (size_t i = 0; i + 1 < moreXZ.size(); i += 2)
        extend(moreXZ[i], moreXZ[i + 1]);
    // The limits are still crossed when there was no block, placement or extra point. A square of
    // 10 units then stands in, which with its margins becomes 576 pixels wide.
    if (minX > maxX) {
        minX = minZ = -5;
        maxX = maxZ = 5;
    }
    // No face points up, so there are no heights to show; zero keeps the starting values out of
    // the legend.
    if (lowTop > highTop)
        lowTop = highTop = 0;
    const double margin = 1.0;
    minX -= margin;
    maxX += margin;
    minZ -= margin;
    maxZ += margin;
    const double longest = std::max(maxX - minX, maxZ - minZ);
    // Aims for 900 pixels along the longer side. A stage 30 units long gets 30 pixels per unit;
    // one of 200 would get 4.5, is held at 6 and comes out 1200 pixels long.
    const double scale = std::clamp(900.0 / longest, 6.0, 48.0);
    // The minimum width leaves room for the legend; a narrow stage keeps its scale and has empty
    // space on its right.
    const int width = std::max(360, int(std::ceil((maxX - minX) * scale)));
    const int mapHeight = int(std::ceil((maxZ - minZ) * scale));
    *image = MakeImage(width, mapHeight + kLegendHeight, FromHex(0x004040));
    *view = MapView{minX, maxZ, scale};
    DrawTops(*image, *view, lowTop, highTop);
    DrawOutlines(*image, *view);
    DrawPlacements(*image, *view);
    DrawLegend(*image, mapHeight, scale, lowTop, highTop);
    return true;
}

void DrawMapLabel(Image& image, const std::string& text, int x, int y)
{
    DrawLabel(image, FindFontFile("IPAGothic"), text, x, y);
}

bool SaveMapPicture(const Image& image, const std::string& outPath)
{
    std::string error;
    Params params;
    if (!SavePicture(image, outPath, params, &error)) {
        std::fprintf(stderr, "pellmoor-stage: %s: %s\n", outPath.c_str(), error.c_str());
        return false;
    }
    return true;
}

int RunMap(const std::string& blockPath, const std::string& placementPath, const std::string& outPath)
{
    std::string refusal, startFault;
    if (!LoadStageForTool(blockPath, placementPath, &refusal, &startFault)) {
        std::fprintf(stderr, "pellmoor-stage: %s\n", refusal.c_str());
        return 1;
    }
    // A bad player start is only a warning: the tables were filled all the same, so the map is
    // drawn and can show where the start lies.
    if (!startFault.empty()) {
        std::fprintf(stderr, "pellmoor-stage: %s (the game refuses the stage)\n", startFault.c_str());
    }
    Image image;
    MapView view;
    DrawStageMap({}, &image, &view);
    return SaveMapPicture(image, outPath) ? 0 : 1;
}
