// text.cpp: text for pictures: the font file that fontconfig finds for a family name, and a
// line of text rendered by SDL2_ttf as coverage.
#include "artgen.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

std::string FindFontFile(const std::string& family)
{
    std::string path;
    if (!FcInit())
        return path;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcFini();  // nothing else of ours uses fontconfig; let it free its configuration
    return path;
}

// Coverage of the rendered text (its alpha), as an image of white.
bool RenderText(const std::string& fontFile, int size, int outline, const std::string& text, Image* out,
                std::string* error)
{
    if (!TTF_WasInit() && TTF_Init() != 0) {
        *error = std::string("SDL_ttf: ") + TTF_GetError();
        return false;
    }
    TTF_Font* font = TTF_OpenFont(fontFile.c_str(), size);
    if (!font) {
        *error = std::string("cannot open the font: ") + TTF_GetError();
        return false;
    }
    TTF_SetFontOutline(font, outline);
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    TTF_CloseFont(font);
    if (!rendered) {
        *error = std::string("cannot render the text: ") + TTF_GetError();
        return false;
    }
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!surface) {
        *error = SDL_GetError();
        return false;
    }
    *out = MakeImage(surface->w, surface->h, Colour{1, 1, 1, 0});
    for (int y = 0; y < surface->h; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch);
        for (int x = 0; x < surface->w; ++x)
            PixelAt(*out, x, y).a = row[4 * x + 3] / 255.0f;
    }
    SDL_FreeSurface(surface);
    return true;
}
