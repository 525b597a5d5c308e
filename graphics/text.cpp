// text.cpp: the texts of the title and stage-clear screens, in opaque white.
#include "graphics/graphics.h"

#include <cstdio>

// The game's version, shown on the title screen as "version 0.6".
const char versionText[] = "0.6";

static const char kPromptText[] = "PUSH ENTER KEY";
static const char kStageClearText[] = "STAGE CLEAR";

void DrawTitleTexts(void)
{
    char versionLine[32];
    std::snprintf(versionLine, sizeof versionLine, "version %s", versionText);
    DrawTextAt(versionLine, 500, 10, kWhite, kFontSmall);
    DrawTextAt(kPromptText, 10, 10, kWhite, kFontSmall);
}

void DrawStageClearTexts(void)
{
    DrawTextAt(kPromptText, 10, 10, kWhite, kFontSmall);
    DrawTextCentered(kStageClearText, 0, 640, 220, kWhite, kFontLarge);
}
