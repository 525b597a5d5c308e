// text.cpp: the game's code page 932 texts as UTF-8, for window captions and message boxes.
#include "win32/win32_private.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

void Win32TextToUtf8(const char* text, char* out, size_t outSize)
{
    if (outSize == 0) {
        return;
    }
    size_t inLeft = std::strlen(text);
    char* in = const_cast<char*>(text);
    char* next = out;
    size_t outLeft = outSize - 1;  // room for the terminating zero

    iconv_t converter = iconv_open("UTF-8", "CP932");
    while (inLeft > 0 && outLeft > 0) {
        if (converter != iconv_t(-1)) {
            size_t result = iconv(converter, &in, &inLeft, &next, &outLeft);
            if (result != size_t(-1) || errno == E2BIG) {
                break;  // all converted, or the output is full (never in the middle of a character)
            }
        } else if ((unsigned char)*in < 0x80) {
            *next++ = *in++;  // no converter: ASCII passes, the rest is marked
            inLeft--;
            outLeft--;
            continue;
        }
        // A byte that starts no code page 932 character (or a cut one at the end).
        *next++ = '?';
        outLeft--;
        in++;
        inLeft--;
    }
    if (converter != iconv_t(-1)) {
        iconv_close(converter);
    }
    *next = '\0';
}
