// figures.cpp: the figures on the actors' cards and the goal marker (front and back views),
// and the card layout: the front view mirrored in the left half, the back view in the right.
#include "artgen.h"

#include <cmath>

namespace {

// Drawing in card units: (0, 0) top left of the view, (1, 1) bottom right.
struct Pen {
    Image& image;
    double size;
    void Ellipse(double cx, double cy, double rx, double ry, Colour c)
    {
        FillEllipse(image, cx * size, cy * size, rx * size, ry * size, c);
    }
    void Circle(double cx, double cy, double r, Colour c)
    {
        Ellipse(cx, cy, r, r, c);
    }
    void Capsule(double x0, double y0, double x1, double y1, double r, Colour c)
    {
        FillCapsule(image, x0 * size, y0 * size, x1 * size, y1 * size, r * size, c);
    }
    void Polygon(std::vector<double> xy, Colour c)
    {
        for (double& v : xy)
            v *= size;
        FillPolygon(image, xy, c);
    }
};

// The hero: a small wanderer in a hooded cloak with a quill in the hood, a staff in the right
// hand and a pack on the back.
void DrawHero(Pen& pen, bool front, const Params& p)
{
    const Colour cloak = p.Hue("cloak", FromHex(0x2a7fd4)), cloakDark = Scale(cloak, 0.72f);
    const Colour skin = p.Hue("skin", FromHex(0xf2c9a0)), boots = p.Hue("boots", FromHex(0x5a3a22));
    const Colour wood = FromHex(0x8a5a2a), gem = p.Hue("gem", FromHex(0xffb020));
    const Colour quill = FromHex(0xf4f0e8), quillTip = FromHex(0xd04030);
    // Seen from the front, the hero's right hand is on the viewer's left; from behind, on the right.
    const double staffX = front ? 0.2 : 0.8, quillSide = front ? 1 : -1;

    pen.Capsule(staffX, 0.2, staffX, 0.96, 0.028, wood);
    pen.Circle(staffX, 0.18, 0.055, gem);
    pen.Circle(staffX - 0.015, 0.165, 0.02, FromHex(0xfff0c0));
    pen.Ellipse(0.4, 0.93, 0.085, 0.05, boots);
    pen.Ellipse(0.6, 0.93, 0.085, 0.05, boots);
    // Arms, the staff arm reaching to the staff: in front of the cloak seen from the front,
    // behind it seen from the back.
    const double otherHandX = 1 - staffX - 0.05 * (front ? 1 : -1);
    auto arms = [&]() {
        pen.Capsule(0.35, 0.5, staffX + 0.03, 0.62, 0.05, cloakDark);
        pen.Capsule(0.65, 0.5, otherHandX, 0.68, 0.05, cloakDark);
        pen.Circle(staffX + 0.02, 0.63, 0.04, skin);
        pen.Circle(otherHandX, 0.7, 0.04, skin);
    };
    if (!front)
        arms();
    pen.Polygon({0.34, 0.46, 0.66, 0.46, 0.77, 0.9, 0.23, 0.9}, front ? cloak : cloakDark);
    if (front) {
        pen.Polygon({0.44, 0.5, 0.56, 0.5, 0.6, 0.88, 0.4, 0.88}, FromHex(0xe8e0c8));    // tunic
        pen.Polygon({0.31, 0.66, 0.69, 0.66, 0.7, 0.71, 0.3, 0.71}, FromHex(0x6a4020));  // belt
        pen.Ellipse(0.5, 0.685, 0.035, 0.03, FromHex(0xf0c040));
        arms();
    } else {
        pen.Polygon({0.34, 0.52, 0.66, 0.52, 0.68, 0.76, 0.32, 0.76}, FromHex(0x7a5030));  // pack
        pen.Polygon({0.34, 0.52, 0.66, 0.52, 0.66, 0.6, 0.34, 0.6}, FromHex(0x946238));    // its flap
        pen.Ellipse(0.5, 0.6, 0.03, 0.025, FromHex(0xf0c040));
        pen.Capsule(0.36, 0.47, 0.36, 0.53, 0.018, FromHex(0x5a3a20));
        pen.Capsule(0.64, 0.47, 0.64, 0.53, 0.018, FromHex(0x5a3a20));
    }
    // Quill in the hood.
    pen.Capsule(0.5 + quillSide * 0.14, 0.26, 0.5 + quillSide * 0.28, 0.07, 0.035, quill);
    pen.Capsule(0.5 + quillSide * 0.25, 0.1, 0.5 + quillSide * 0.28, 0.07, 0.03, quillTip);
    // Head in its hood.
    pen.Circle(0.5, 0.3, 0.2, front ? cloak : cloakDark);
    if (front) {
        pen.Ellipse(0.5, 0.33, 0.14, 0.13, skin);
        pen.Polygon({0.37, 0.29, 0.45, 0.22, 0.55, 0.22, 0.63, 0.29, 0.55, 0.26, 0.45, 0.26},
                    FromHex(0xb0602a));  // fringe
        pen.Ellipse(0.445, 0.34, 0.025, 0.04, FromHex(0x202838));
        pen.Ellipse(0.555, 0.34, 0.025, 0.04, FromHex(0x202838));
        pen.Circle(0.452, 0.325, 0.01, FromHex(0xffffff));
        pen.Circle(0.562, 0.325, 0.01, FromHex(0xffffff));
        pen.Ellipse(0.41, 0.39, 0.025, 0.015, FromHex(0xf09a8a));
        pen.Ellipse(0.59, 0.39, 0.025, 0.015, FromHex(0xf09a8a));
        pen.Capsule(0.48, 0.405, 0.52, 0.405, 0.008, FromHex(0x803030));
    } else {
        pen.Ellipse(0.5, 0.26, 0.12, 0.06, Scale(cloak, 0.85f));      // a fold of the hood
        pen.Polygon({0.44, 0.44, 0.56, 0.44, 0.5, 0.56}, cloakDark);  // its point down the back
    }
}

// The enemy: a round red imp with horns, yellow eyes and a grin; bat wings and a tail behind.
void DrawImp(Pen& pen, bool front, const Params& p)
{
    const Colour body = p.Hue("body", FromHex(0xc8283a)), dark = Scale(body, 0.65f);
    const Colour horn = FromHex(0xf0e6c8), wing = p.Hue("wing", FromHex(0x5a1a48));
    if (!front) {
        pen.Polygon({0.42, 0.45, 0.02, 0.18, 0.1, 0.36, 0.0, 0.42, 0.1, 0.52, 0.03, 0.6, 0.42, 0.66}, wing);
        pen.Polygon({0.58, 0.45, 0.98, 0.18, 0.9, 0.36, 1.0, 0.42, 0.9, 0.52, 0.97, 0.6, 0.58, 0.66}, wing);
    }
    pen.Capsule(0.6, 0.8, 0.86, 0.7, 0.025, dark);  // tail
    pen.Polygon({0.82, 0.63, 0.93, 0.66, 0.86, 0.74}, dark);
    pen.Ellipse(0.38, 0.93, 0.08, 0.05, dark);
    pen.Ellipse(0.62, 0.93, 0.08, 0.05, dark);
    pen.Polygon({0.3, 0.3, 0.22, 0.04, 0.4, 0.24}, horn);
    pen.Polygon({0.7, 0.3, 0.78, 0.04, 0.6, 0.24}, horn);
    pen.Ellipse(0.5, 0.55, 0.3, 0.36, front ? body : dark);
    if (front) {
        pen.Ellipse(0.5, 0.66, 0.17, 0.17, Scale(body, 1.25f));  // belly
        // Claws raised.
        pen.Capsule(0.22, 0.55, 0.1, 0.38, 0.05, body);
        pen.Capsule(0.78, 0.55, 0.9, 0.38, 0.05, body);
        for (double s : {-1.0, 1.0}) {
            const double x = 0.5 + s * 0.4;
            pen.Polygon({x - 0.04, 0.36, x - 0.03, 0.28, x, 0.34}, horn);
            pen.Polygon({x + 0.04, 0.36, x + 0.03, 0.28, x, 0.34}, horn);
        }
        pen.Ellipse(0.39, 0.42, 0.09, 0.1, FromHex(0xffe020));
        pen.Ellipse(0.61, 0.42, 0.09, 0.1, FromHex(0xffe020));
        pen.Ellipse(0.4, 0.43, 0.02, 0.07, FromHex(0x101010));
        pen.Ellipse(0.6, 0.43, 0.02, 0.07, FromHex(0x101010));
        pen.Polygon({0.3, 0.33, 0.46, 0.37, 0.45, 0.33}, dark);  // angry brows
        pen.Polygon({0.7, 0.33, 0.54, 0.37, 0.55, 0.33}, dark);
        pen.Polygon({0.33, 0.55, 0.67, 0.55, 0.5, 0.66}, FromHex(0x3a0a10));  // grin
        for (int t = 0; t < 4; ++t) {
            const double x = 0.37 + t * 0.087;
            pen.Polygon({x, 0.55, x + 0.05, 0.55, x + 0.025, 0.59}, FromHex(0xffffff));
        }
    } else {
        for (int s = 0; s < 4; ++s) {  // a spiny ridge down the back
            const double y = 0.3 + s * 0.11;
            pen.Polygon({0.46, y + 0.06, 0.5, y - 0.03, 0.54, y + 0.06}, horn);
        }
        pen.Capsule(0.22, 0.55, 0.12, 0.4, 0.05, dark);
        pen.Capsule(0.78, 0.55, 0.88, 0.4, 0.05, dark);
    }
}

// The goal: a fairy in a golden glow, with wide wings.
void DrawFairy(Pen& pen, bool front, const Params& p)
{
    const Colour glow = p.Hue("glow", FromHex(0xffe060));
    for (int i = 10; i >= 1; --i) {
        Colour ring = glow;
        ring.a = 0.1f;
        pen.Circle(0.5, 0.5, 0.048 * i, ring);
    }
    const Colour wing = Colour{0.7f, 0.95f, 1.0f, 0.75f}, wingEdge = FromHex(0x60c0e0);
    for (double s : {-1.0, 1.0}) {
        pen.Ellipse(0.5 + s * 0.2, 0.36, 0.18, 0.12, wingEdge);
        pen.Ellipse(0.5 + s * 0.2, 0.36, 0.16, 0.1, wing);
        pen.Ellipse(0.5 + s * 0.16, 0.56, 0.12, 0.08, wingEdge);
        pen.Ellipse(0.5 + s * 0.16, 0.56, 0.1, 0.065, wing);
    }
    const Colour dress = p.Hue("dress", FromHex(0xf060a0)), hair = FromHex(0xffd040), skin = FromHex(0xfad8b8);
    pen.Polygon({0.45, 0.42, 0.55, 0.42, 0.64, 0.72, 0.36, 0.72}, dress);
    pen.Capsule(0.46, 0.72, 0.45, 0.84, 0.02, skin);
    pen.Capsule(0.54, 0.72, 0.55, 0.84, 0.02, skin);
    pen.Circle(0.5, 0.3, 0.1, hair);
    if (front) {
        pen.Circle(0.5, 0.32, 0.075, skin);
        pen.Circle(0.47, 0.32, 0.014, FromHex(0x304060));
        pen.Circle(0.53, 0.32, 0.014, FromHex(0x304060));
        pen.Capsule(0.485, 0.355, 0.515, 0.355, 0.006, FromHex(0xc04050));
        pen.Capsule(0.45, 0.48, 0.33, 0.36, 0.018, skin);  // a wave
    } else {
        pen.Polygon({0.42, 0.32, 0.58, 0.32, 0.56, 0.46, 0.44, 0.46}, hair);
        pen.Capsule(0.55, 0.48, 0.67, 0.36, 0.018, skin);
    }
    // The sparkle of the wand.
    const double sx = front ? 0.3 : 0.7;
    pen.Polygon({sx, 0.22, sx + 0.025, 0.3, sx + 0.1, 0.32, sx + 0.025, 0.34, sx, 0.42, sx - 0.025, 0.34, sx - 0.1,
                 0.32, sx - 0.025, 0.3},
                FromHex(0xffffff));
}

}  // namespace

void DrawFigureView(const std::string& kind, bool front, const Params& params, Image& view)
{
    Image layer = MakeImage(view.width, view.height, Colour{0, 0, 0, 0});
    Pen pen{layer, double(view.width)};
    if (kind == "hero")
        DrawHero(pen, front, params);
    else if (kind == "imp")
        DrawImp(pen, front, params);
    else
        DrawFairy(pen, front, params);
    const double outline = params.Number("outline", 2.5) * view.width / 128.0;
    CompositeOutlined(view, layer, kind == "fairy" ? 0 : outline, params.Hue("outline_colour", FromHex(0x141018)));
}

bool DrawFigureCard(const Params& params, Image& image, std::string* error)
{
    const std::string kind = params.Text("kind", "");
    if (kind != "hero" && kind != "imp" && kind != "fairy") {
        *error = "figure needs kind=hero, kind=imp or kind=fairy";
        return false;
    }
    if (image.width != 2 * image.height) {
        *error = "a card is twice as wide as it is high (one square view in each half)";
        return false;
    }
    const int half = image.height;
    Image front = MakeImage(half, half, Colour{0, 0, 0, 0}), back = MakeImage(half, half, Colour{0, 0, 0, 0});
    DrawFigureView(kind, true, params, front);
    DrawFigureView(kind, false, params, back);
    // The card shows the left half from in front with u running right to left, so the front
    // view is stored mirrored; the right half is seen from behind as it is.
    MirrorHorizontally(front);
    for (int y = 0; y < half; ++y) {
        for (int x = 0; x < half; ++x) {
            PixelAt(image, x, y) = PixelAt(front, x, y);
            PixelAt(image, half + x, y) = PixelAt(back, x, y);
        }
    }
    BleedIntoTransparent(image);
    return true;
}
