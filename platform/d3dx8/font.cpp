// font.cpp: D3DX fonts: a fixed-pitch Japanese-capable font found through fontconfig, glyphs
// rendered once by SDL2_ttf into atlas textures, and DrawTextA drawing code page 932 text on
// the device's back buffer with its own OpenGL state.
#include "d3d8/d3d8_private.h"

#include <d3dx8.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Glyph atlas pages: square single-channel textures, filled shelf by shelf.
constexpr int kAtlasSide = 512;

// Place and size are in atlas texels. A width of 0 marks a character without a picture, which
// moves the pen by its advance but adds no quad.
struct Glyph {
    int page;
    int atlasX;
    int atlasY;
    int width;
    int height;
    int originX;  // the pen's position within the glyph picture
    int advance;
};

// shelfX and shelfY give the next free corner on the current shelf, and shelfHeight the tallest
// glyph on it so far, which decides how far down the next shelf starts.
struct AtlasPage {
    GLuint texture;
    int shelfX;
    int shelfY;
    int shelfHeight;
};

// One vertex of a glyph quad: back-buffer pixels (y down) and atlas coordinates.
struct GlyphVertex {
    float x;
    float y;
    float u;
    float v;
};

// The program every font draws with, one per device context (fonts share a device's).
struct FontProgram {
    // Null while the entry is free; users is what tells a free entry from one in use.
    D3D8Device* device;
    GLuint program;
    GLint uViewport;
    GLint uColour;
    int users;
};
// Up to eight devices can have fonts at once. With all entries taken, AcquireProgram gives null
// and creating a font for a further device fails.
constexpr int kFontProgramCapacity = 8;
FontProgram fontPrograms[kFontProgramCapacity];  // owned here; an entry lives while fonts use it

// Turns pixels with y down into clip space with y up: with a 640 by 480 viewport, (0, 0) becomes
// (-1, 1) and (640, 480) becomes (1, -1). Locations 0 and 2 must agree with kAttribPosition and
// kAttribTexCoord, which DrawTextA enables.
const char* const kFontVertexSource =
    "#version 450 core\n"
    "layout(location = 0) in vec2 aPosition;\n"
    "layout(location = 2) in vec2 aTexCoord;\n"
    "uniform vec2 uViewport;\n"
    "out vec2 vTexCoord;\n"
    "void main() {\n"
    "    gl_Position = vec4(aPosition.x * 2.0 / uViewport.x - 1.0, 1.0 - aPosition.y * 2.0 / uViewport.y, 0.0, 1.0);\n"
    "    vTexCoord = aTexCoord;\n"
    "}\n";

// The atlas has one channel, so coverage is read from red and scales the text colour's alpha;
// blending does the rest.
const char* const kFontFragmentSource =
    "#version 450 core\n"
    "in vec2 vTexCoord;\n"
    "uniform sampler2D uAtlas;\n"
    "uniform vec4 uColour;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    fragColor = vec4(uColour.rgb, uColour.a * texture(uAtlas, vTexCoord).r);\n"
    "}\n";

// Looks for the device's program and the first free entry in one pass. The search can't stop at a
// free entry, since the device's own may come after it. Each successful call must be paired with
// one ReleaseProgram.
FontProgram* AcquireProgram(D3D8Device* device)
{
    FontProgram* free = nullptr;
    for (FontProgram& p : fontPrograms) {
        if (p.users > 0 && p.device == device) {
            ++p.users;
            return &p;
        }
        if (p.users == 0 && free == nullptr) {
            free = &p;
        }
    }
    if (free == nullptr) {
        return nullptr;
    }
    DeviceMakeCurrent(device);
    GLuint program = DeviceBuildProgram(kFontVertexSource, kFontFragmentSource);
    if (program == 0) {
        return nullptr;
    }
    // The entry is filled in once the program has been built, so a failed build leaves it free.
    free->device = device;
    free->program = program;
    free->uViewport = glGetUniformLocation(program, "uViewport");
    free->uColour = glGetUniformLocation(program, "uColour");
    // Unit 0 is where DrawTextA binds the atlas page.
    glProgramUniform1i(program, glGetUniformLocation(program, "uAtlas"), 0);
    free->users = 1;
    return free;
}

void ReleaseProgram(FontProgram* program)
{
    // The last font of a device deletes the program. That needs the device's context, so the font
    // must still hold its device reference here.
    if (--program->users == 0) {
        DeviceMakeCurrent(program->device);
        glDeleteProgram(program->program);
        program->program = 0;
        program->device = nullptr;
    }
}

// A font can list several family names, such as one per language, so each is compared until the
// list runs out.
bool HasFamily(FcPattern* font, const char* family)
{
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family)) == 0) {
            return true;
        }
    }
    return false;
}

// The configuration's best font for the pattern: one of that family, or (wantMonospace) any
// fixed-pitch one. False when the best match is neither.
bool MatchFont(FcConfig* config, const char* patternText, bool wantMonospace, std::string* file)
{
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(patternText));
    if (pattern == nullptr) {
        return false;
    }
    if (wantMonospace) {
        FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    }
    // SizeFont tries many sizes, so the font must be scalable. The result is checked again below,
    // because a match is the closest font found and need not meet every request.
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must come before FcFontMatch: the configuration's rules first, then
    // defaults for what is still unset.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (font == nullptr) {
        return false;
    }
    bool ok = false;
    FcChar8* path = nullptr;
    int spacing = 0;
    FcBool scalable = FcFalse;
    if (FcPatternGetString(font, FC_FILE, 0, &path) == FcResultMatch &&
        FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable) {
        if (wantMonospace) {
            // Fixed pitch: one advance for all, or two (full-width Japanese beside half-width).
            ok = FcPatternGetInteger(font, FC_SPACING, 0, &spacing) == FcResultMatch && spacing >= FC_DUAL;
        } else {
            // Fontconfig offers a substitute when the family isn't installed, so the name is
            // compared before the font is accepted.
            ok = HasFamily(font, patternText);
        }
    }
    // path points into the font pattern's memory and must be copied before the pattern is
    // destroyed.
    if (ok) {
        *file = reinterpret_cast<const char*>(path);
    }
    FcPatternDestroy(font);
    return ok;
}

// IPAGothic (fonts-ipafont-gothic) first, then any fixed-pitch font; false when none exists.
bool FindFontFile(std::string* file)
{
    if (!FcInit()) {
        return false;
    }
    FcConfig* config = nullptr;
    bool empty = TestFontsHidden();
    if (empty) {
        config = FcConfigCreate();  // a configuration without a single font
    } else {
        // Takes a reference to the current configuration, so the FcConfigDestroy below is balanced
        // on either branch.
        config = FcConfigReference(nullptr);
    }
    if (config == nullptr) {
        return false;
    }
    // The second search runs just when the first fails, and file is written by the one that
    // succeeds.
    bool found = MatchFont(config, "IPAGothic", false, file) || MatchFont(config, "monospace", true, file);
    FcConfigDestroy(config);
    FcFini();  // fontconfig's configuration goes once the file is known
    return found;
}

// Each font owns its TTF font, converter, glyph cache and atlas pages, and shares the program with
// the other fonts of its device. Release gives them all back when the count reaches 0.
struct D3DXFontImpl final : public ID3DXFont {
    ULONG refs;
    D3D8Device* device;  // one reference
    LOGFONTA description;
    TTF_Font* font;
    int ascent;
    int lineHeight;  // ascent plus descent: the cell height
    iconv_t converter;
    FontProgram* program;
    // Keyed by Unicode code point. Entries stay until the font goes, so the pointers GlyphOf
    // returns remain valid while more glyphs are added.
    std::unordered_map<uint32_t, Glyph> glyphs;
    std::vector<AtlasPage> pages;
    std::vector<GlyphVertex> vertices;  // scratch for one draw, kept to spare allocations

    ULONG WINAPI AddRef() override;
    ULONG WINAPI Release() override;
    HRESULT WINAPI GetDevice(IDirect3DDevice8** ppDevice) override;
    HRESULT WINAPI GetLogFont(LOGFONTA* pLogFont) override;
    HRESULT WINAPI Begin() override;
    INT WINAPI DrawTextA(LPCSTR pString, INT Count, LPRECT pRect, DWORD Format, D3DCOLOR Color) override;
    HRESULT WINAPI End() override;
    HRESULT WINAPI OnLostDevice() override;
    HRESULT WINAPI OnResetDevice() override;
};

// The point size whose ascent plus descent is the cell height (the largest one not above
// it when none matches exactly). A negative height asks for the character height instead.
bool SizeFont(TTF_Font* font, LONG height)
{
    if (height < 0) {
        return TTF_SetFontSize(font, int(-height)) == 0;
    }
    // A height of 0 is taken as a cell of 16 pixels.
    int cell = height == 0 ? 16 : int(height);
    int best = 0;
    // Tries sizes upward from 1. For a cell of 16 the limit is 40; if size 14 measures 15 and size
    // 15 measures 17, nothing matches and best ends as 14.
    for (int size = 1; size <= 2 * cell + 8; ++size) {
        if (TTF_SetFontSize(font, size) != 0) {
            return false;
        }
        // SDL_ttf gives the descent as a negative number, so subtracting it adds it: 13 - (-3) =
        // 16.
        int total = TTF_FontAscent(font) - TTF_FontDescent(font);
        if (total == cell) {
            return true;
        }
        if (total < cell) {
            best = size;
        }
    }
    // The loop leaves the font at the last size tried, so the chosen one must be set again. best
    // is 0 when even size 1 is too tall.
    return TTF_SetFontSize(font, best > 0 ? best : 1) == 0;
}

// The glyph of a character, rendered into an atlas page on first use; null when it cannot be.
const Glyph* GlyphOf(D3DXFontImpl* f, uint32_t ch)
{
    auto found = f->glyphs.find(ch);
    if (found != f->glyphs.end()) {
        return &found->second;
    }
    int minX = 0;
    int maxX = 0;
    int minY = 0;
    int maxY = 0;
    int advance = 0;
    // A failure here isn't cached, so the character is asked for again at its next use.
    if (TTF_GlyphMetrics32(f->font, ch, &minX, &maxX, &minY, &maxY, &advance) != 0) {
        return nullptr;
    }
    // A glyph reaching 2 pixels left of the pen has minX -2 and gets originX 2, so DrawTextA
    // starts its quad 2 pixels further left. Width and height stay 0 unless a picture is made
    // below.
    Glyph glyph = {0, 0, 0, 0, 0, minX < 0 ? -minX : 0, advance};
    SDL_Color white = {255, 255, 255, 255};
    SDL_Surface* picture = TTF_RenderGlyph32_Blended(f->font, ch, white);
    std::vector<BYTE> coverage;
    if (picture != nullptr) {
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(picture);
        // A picture larger than a whole page is dropped; the glyph is still cached, with its
        // advance and no picture.
        if (argb != nullptr && argb->w <= kAtlasSide && argb->h <= kAtlasSide) {
            glyph.width = argb->w;
            glyph.height = argb->h;
            coverage.resize(size_t(argb->w) * argb->h);
            for (int y = 0; y < argb->h; ++y) {
                // Rows are found by pitch, since a surface may pad them beyond its width.
                const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<BYTE*>(argb->pixels) + y * argb->pitch);
                for (int x = 0; x < argb->w; ++x) {
                    // The text is rendered in white, so the shape is all in the alpha, which is
                    // the top byte of ARGB8888.
                    coverage[size_t(y) * argb->w + x] = BYTE(row[x] >> 24);
                }
            }
        }
        SDL_FreeSurface(argb);
    }
    if (glyph.width > 0 && glyph.height > 0) {
        // A place on the last page's shelves, or a new page.
        AtlasPage* page = f->pages.empty() ? nullptr : &f->pages.back();
        // Starts a new shelf below the tallest glyph of this one. With 16 by 16 glyphs, 30 fit
        // across at steps of 17 (the last ends at 509); the next would start at 510, so it goes to
        // x 0, y 17.
        if (page != nullptr && page->shelfX + glyph.width > kAtlasSide) {
            page->shelfX = 0;
            page->shelfY += page->shelfHeight + 1;
            page->shelfHeight = 0;
        }
        // Tested after the shelf change, which may have moved shelfY past the bottom. Earlier
        // pages are not searched again.
        if (page == nullptr || page->shelfY + glyph.height > kAtlasSide) {
            AtlasPage fresh = {0, 0, 0, 0};
            DeviceMakeCurrent(f->device);
            glCreateTextures(GL_TEXTURE_2D, 1, &fresh.texture);
            glTextureStorage2D(fresh.texture, 1, GL_R8, kAtlasSide, kAtlasSide);
            // New texture storage has undefined contents, so the page is cleared, including the
            // gaps between glyphs.
            std::vector<BYTE> zero(size_t(kAtlasSide) * kAtlasSide, 0);
            glTextureSubImage2D(fresh.texture, 0, 0, 0, kAtlasSide, kAtlasSide, GL_RED, GL_UNSIGNED_BYTE, zero.data());
            glTextureParameteri(fresh.texture, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTextureParameteri(fresh.texture, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTextureParameteri(fresh.texture, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTextureParameteri(fresh.texture, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            f->pages.push_back(fresh);
            page = &f->pages.back();
        }
        glyph.page = int(f->pages.size()) - 1;
        glyph.atlasX = page->shelfX;
        glyph.atlasY = page->shelfY;
        // One texel is left free between neighbours.
        page->shelfX += glyph.width + 1;
        if (glyph.height > page->shelfHeight) {
            page->shelfHeight = glyph.height;
        }
        DeviceMakeCurrent(f->device);
        glTextureSubImage2D(page->texture, 0, glyph.atlasX, glyph.atlasY, glyph.width, glyph.height, GL_RED,
                            GL_UNSIGNED_BYTE, coverage.data());
    }
    return &f->glyphs.emplace(ch, glyph).first->second;
}

// One line of code page 932 bytes as characters; undecodable bytes are left out.
void DecodeLine(D3DXFontImpl* f, const char* text, size_t length, std::vector<uint32_t>* out)
{
    out->clear();
    // Returns the converter to its initial state, so nothing left from an earlier line affects
    // this one.
    iconv(f->converter, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text);
    size_t inLeft = length;
    while (inLeft > 0) {
        // Holds 64 characters; a longer line takes several rounds, with iconv moving in and inLeft
        // along.
        uint32_t units[64];
        char* outAt = reinterpret_cast<char*>(units);
        size_t outLeft = sizeof units;
        size_t done = iconv(f->converter, &in, &inLeft, &outAt, &outLeft);
        size_t count = (sizeof units - outLeft) / 4;
        for (size_t i = 0; i < count; ++i) {
            const BYTE* b = reinterpret_cast<const BYTE*>(&units[i]);
            // Put together from bytes, as the output is little-endian UTF-32 whatever the
            // machine's byte order.
            out->push_back(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
        }
        // E2BIG just means units is full, and the next round goes on from there. Whatever was
        // decoded before an error has already been added to out.
        if (done == size_t(-1) && errno != E2BIG) {
            // An invalid or cut sequence: skip one byte and go on.
            ++in;
            --inLeft;
            iconv(f->converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

}  // namespace

// Of the description, the height, weight, italic, underline and strikeout shape the font; the face
// name and the other fields are kept for GetLogFont but don't affect the choice. On failure
// *ppFont is left alone and whatever was acquired is given back.
HRESULT WINAPI D3DXCreateFontIndirect(IDirect3DDevice8* pDevice, const LOGFONTA* pLogFont, ID3DXFont** ppFont)
{
    if (pDevice == nullptr || pLogFont == nullptr || ppFont == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    std::string file;
    if (!FindFontFile(&file)) {
        return D3DERR_NOTAVAILABLE;
    }
    // Each font has its own TTF_Init, paired with a TTF_Quit on every failure path after it and in
    // Release.
    if (TTF_Init() != 0) {
        return D3DERR_NOTAVAILABLE;
    }
    TTF_Font* font = TTF_OpenFont(file.c_str(), 16);
    if (font == nullptr || !SizeFont(font, pLogFont->lfHeight)) {
        if (font != nullptr) {
            TTF_CloseFont(font);
        }
        TTF_Quit();
        return D3DERR_NOTAVAILABLE;
    }
    int style = TTF_STYLE_NORMAL;
    // Bold from a weight of 600 up: FW_MEDIUM (500) stays normal.
    style |= pLogFont->lfWeight >= FW_BOLD - 100 ? TTF_STYLE_BOLD : 0;
    style |= pLogFont->lfItalic ? TTF_STYLE_ITALIC : 0;
    style |= pLogFont->lfUnderline ? TTF_STYLE_UNDERLINE : 0;
    style |= pLogFont->lfStrikeOut ? TTF_STYLE_STRIKETHROUGH : 0;
    TTF_SetFontStyle(font, style);
    iconv_t converter = iconv_open("UTF-32LE", "CP932");
    D3D8Device* device = static_cast<D3D8Device*>(pDevice);
    // Each step runs only if the one before it worked, so a null f below stands for a failure of
    // any of the three.
    FontProgram* program = converter != iconv_t(-1) ? AcquireProgram(device) : nullptr;
    D3DXFontImpl* f = program != nullptr ? new (std::nothrow) D3DXFontImpl() : nullptr;
    if (f == nullptr) {
        if (program != nullptr) {
            ReleaseProgram(program);
        }
        if (converter != iconv_t(-1)) {
            iconv_close(converter);
        }
        TTF_CloseFont(font);
        TTF_Quit();
        return D3DERR_NOTAVAILABLE;
    }
    f->refs = 1;
    f->device = device;
    // Keeps the device alive as long as the font; given back at the end of Release.
    device->AddRef();
    f->description = *pLogFont;
    f->font = font;
    f->ascent = TTF_FontAscent(font);
    f->lineHeight = TTF_FontAscent(font) - TTF_FontDescent(font);
    f->converter = converter;
    f->program = program;
    TestCountLive(D3DTestFont, 1);
    *ppFont = f;
    return D3D_OK;
}

ULONG WINAPI D3DXFontImpl::AddRef()
{
    return ++refs;
}

ULONG WINAPI D3DXFontImpl::Release()
{
    ULONG left = --refs;
    if (left != 0) {
        return left;
    }
    // The textures belong to the device's context, which must be current to delete them.
    DeviceMakeCurrent(device);
    for (AtlasPage& page : pages) {
        glDeleteTextures(1, &page.texture);
    }
    ReleaseProgram(program);
    iconv_close(converter);
    TTF_CloseFont(font);
    TTF_Quit();
    // Saved because the member is gone after delete this. The device is released last, since the
    // deletions above still need it.
    D3D8Device* owner = device;
    TestCountLive(D3DTestFont, -1);
    delete this;
    owner->Release();
    return 0;
}

HRESULT WINAPI D3DXFontImpl::GetDevice(IDirect3DDevice8** ppDevice)
{
    if (ppDevice == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // The caller receives a reference of its own and must release it.
    device->AddRef();
    *ppDevice = device;
    return D3D_OK;
}

HRESULT WINAPI D3DXFontImpl::GetLogFont(LOGFONTA* pLogFont)
{
    if (pLogFont == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *pLogFont = description;
    return D3D_OK;
}

// Nothing to prepare: DrawTextA sets all the state it needs itself, so it also works outside Begin
// and End.
HRESULT WINAPI D3DXFontImpl::Begin()
{
    return D3D_OK;
}

HRESULT WINAPI D3DXFontImpl::End()
{
    return D3D_OK;
}

// The atlas pages and the program are kept, so OnResetDevice has nothing to rebuild.
HRESULT WINAPI D3DXFontImpl::OnLostDevice()
{
    return D3D_OK;
}

HRESULT WINAPI D3DXFontImpl::OnResetDevice()
{
    return D3D_OK;
}

// Lines run down from the rectangle's top, one cell height apart. Each is placed at the left,
// centred or at the right, and everything is cut at the rectangle's edges (DT_NOCLIP: at the
// back buffer's). Returns the height of the text.
INT WINAPI D3DXFontImpl::DrawTextA(LPCSTR pString, INT Count, LPRECT pRect, DWORD Format, D3DCOLOR Color)
{
    // Refuses any format bit other than these three, and centre together with right. DT_LEFT and
    // DT_TOP are 0, so they can't be tested for and are simply the default.
    if (pString == nullptr || pRect == nullptr || (Format & ~DWORD(DT_CENTER | DT_RIGHT | DT_NOCLIP)) != 0 ||
        ((Format & DT_CENTER) != 0 && (Format & DT_RIGHT) != 0)) {
        return 0;
    }
    // Count is in bytes, not characters; a full-width character takes two.
    size_t length = Count < 0 ? std::strlen(pString) : size_t(Count);
    D3D8Device* d = device;
    DeviceMakeCurrent(d);

    std::vector<uint32_t> line;
    vertices.clear();
    // Entry i describes vertices 6 * i to 6 * i + 5, so the two lists must grow together.
    std::vector<int> pageOf;  // page of each quad
    int lineCount = 0;
    size_t start = 0;
    // The <= gives empty text one line, and text ending in '\n' a last empty one: "AB\n" counts as
    // two lines in the returned height.
    while (start <= length) {
        size_t end = start;
        // Splitting before decoding can't cut a character, because '\n' is not a valid second byte
        // in code page 932.
        while (end < length && pString[end] != '\n') {
            ++end;
        }
        // An index into pString, not a length, until start is subtracted below.
        size_t lineLength = end;
        if (lineLength > start && pString[lineLength - 1] == '\r') {
            --lineLength;
        }
        DecodeLine(this, pString + start, lineLength - start, &line);
        int width = 0;
        // The first pass measures the line, which centring and right alignment need, and renders
        // glyphs not yet in the atlas.
        for (uint32_t ch : line) {
            const Glyph* g = GlyphOf(this, ch);
            width += g != nullptr ? g->advance : 0;
        }
        int x = pRect->left;
        if (Format & DT_CENTER) {
            x = pRect->left + (pRect->right - pRect->left - width) / 2;
        } else if (Format & DT_RIGHT) {
            x = pRect->right - width;
        }
        int top = pRect->top + lineCount * lineHeight;
        for (uint32_t ch : line) {
            const Glyph* g = GlyphOf(this, ch);
            // Skipped without moving the pen, in step with the width of 0 it counted for above.
            if (g == nullptr) {
                continue;
            }
            if (g->width > 0) {
                float x0 = float(x - g->originX);
                float y0 = float(top);
                float x1 = x0 + float(g->width);
                float y1 = y0 + float(g->height);
                float u0 = float(g->atlasX) / kAtlasSide;
                float v0 = float(g->atlasY) / kAtlasSide;
                float u1 = float(g->atlasX + g->width) / kAtlasSide;
                float v1 = float(g->atlasY + g->height) / kAtlasSide;
                // Two triangles sharing the diagonal from top left to bottom right.
                GlyphVertex quad[6] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1},
                                       {x0, y0, u0, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
                vertices.insert(vertices.end(), quad, quad + 6);
                pageOf.push_back(g->page);
            }
            x += g->advance;
        }
        ++lineCount;
        start = end + 1;
    }
    // Blank text still reports its height. This return and the one for an empty clip area come
    // before any drawing state is changed.
    if (vertices.empty()) {
        return lineCount * lineHeight;
    }

    // The font's own state; the device sets its own again at its next draw.
    int clipLeft = 0;
    int clipTop = 0;
    int clipRight = d->backWidth;
    int clipBottom = d->backHeight;
    if (!(Format & DT_NOCLIP)) {
        clipLeft = pRect->left > 0 ? int(pRect->left) : 0;
        clipTop = pRect->top > 0 ? int(pRect->top) : 0;
        clipRight = pRect->right < d->backWidth ? int(pRect->right) : d->backWidth;
        clipBottom = pRect->bottom < d->backHeight ? int(pRect->bottom) : d->backHeight;
    }
    // Also keeps negative sizes from glScissor, which rejects them.
    if (clipRight <= clipLeft || clipBottom <= clipTop) {
        return lineCount * lineHeight;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, d->framebuffer);
    glViewport(0, 0, d->backWidth, d->backHeight);
    glBindVertexArray(0);
    glUseProgram(program->program);
    glProgramUniform2f(program->program, program->uViewport, float(d->backWidth), float(d->backHeight));
    // Color is ARGB: 0x80ff0000 gives red 1, green and blue 0, and alpha 128 / 255, about a half.
    glProgramUniform4f(program->program, program->uColour, float((Color >> 16) & 255) / 255.0f,
                       float((Color >> 8) & 255) / 255.0f, float(Color & 255) / 255.0f, float(Color >> 24) / 255.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_SCISSOR_TEST);
    // OpenGL counts rows from the bottom, so the box starts at its lower edge, clipBottom.
    glScissor(clipLeft, DeviceGlRow(d, clipBottom), clipRight - clipLeft, clipBottom - clipTop);
    // Without a sampler object the page's own nearest filter and edge clamping apply.
    glBindSampler(0, 0);
    // With no buffer bound, the attribute pointers below are addresses in vertices, which must not
    // be resized before the draws are done.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(kAttribPosition);
    glDisableVertexAttribArray(kAttribDiffuse);
    glEnableVertexAttribArray(kAttribTexCoord);
    glVertexAttribPointer(kAttribPosition, 2, GL_FLOAT, GL_FALSE, sizeof(GlyphVertex), &vertices[0].x);
    glVertexAttribPointer(kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(GlyphVertex), &vertices[0].u);
    // One draw per run of quads on the same page.
    size_t quad = 0;
    // Quads stay in text order: pages 0, 0, 1 give one draw of 12 vertices from 0 and one of 6
    // from 12.
    while (quad < pageOf.size()) {
        size_t run = quad;
        while (run < pageOf.size() && pageOf[run] == pageOf[quad]) {
            ++run;
        }
        glBindTextureUnit(0, pages[size_t(pageOf[quad])].texture);
        glDrawArrays(GL_TRIANGLES, GLint(quad * 6), GLsizei((run - quad) * 6));
        quad = run;
    }
    glDisable(GL_SCISSOR_TEST);
    // Must follow the last state change made here, so that the device doesn't rely on settings the
    // font has replaced.
    DeviceForgetGlState(d);
    return lineCount * lineHeight;
}
