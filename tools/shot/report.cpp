// report.cpp: pellmoor-shot's trace lines and message box lines.
#include "report.h"

#include "graphics/graphics.h"
#include "shell/shell.h"
#include "simulation/simulation.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// A float as "%.9g" prints it: it reads back as the same single-precision value.
std::string Real(float value)
{
    // Nine significant digits are enough to tell any two floats apart. The longest results, such
    // as -1.17549435e-38, take 15 characters, well within the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return text;
}

std::string Vector(const D3DXVECTOR3& v)
{
    return Real(v.x) + " " + Real(v.y) + " " + Real(v.z);
}

// Quoted, with '"', '\' and a line break (LF, CR LF or CR) escaped.
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            // CR becomes the same two characters as LF, and an LF right after it is skipped, so CR
            // LF gives one escape and not two.
            out += "\\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

std::string FormatTraceFrame(void)
{
    std::string out = "frame " + std::to_string(frameCounter) + " state " + std::to_string(int(gameState)) + " stage " +
                      std::to_string(stageNumber) + "\n";
    for (int slot = 0; slot < kMaxActors; ++slot) {
        const Actor& actor = actors[slot];
        // Empty slots are left out but the others keep their slot number, so an actor can be
        // followed from frame to frame even when its neighbours vanish.
        if (actor.kind == 0) {
            continue;
        }
        out += "actor " + std::to_string(slot) + " kind " + std::to_string(actor.kind) + " pos " + Vector(actor.pos) +
               " heading " + Real(actor.heading) + " vel " + Vector(actor.vel) + " cmd " + std::to_string(actor.cmd) +
               "\n";
    }
    out += "camera eye " + Vector(cameraEye) + " yaw " + Real(cameraYaw) + " pitch " + Real(cameraPitch) + " tilt " +
           Real(cameraTilt) + "\n";
    return out;
}

std::string Cp932ToUtf8(const char* text)
{
    std::string out;
    iconv_t converter = iconv_open("UTF-8", "CP932");
    if (converter == iconv_t(-1)) {
        return text;  // no converter: the bytes as they are
    }
    size_t inLeft = std::strlen(text);
    char* in = const_cast<char*>(text);
    while (inLeft > 0) {
        char buffer[256];
        char* outPointer = buffer;
        size_t outLeft = sizeof buffer;
        // iconv moves the input and output pointers on by what it converted. That part is appended
        // before the result is looked at, so it stays ahead of a replacement character. E2BIG only
        // means the 256 bytes are full, and the next pass goes on from there.
        size_t result = iconv(converter, &in, &inLeft, &outPointer, &outLeft);
        out.append(buffer, size_t(outPointer - buffer));
        if (result == size_t(-1) && errno != E2BIG) {
            // An invalid or incomplete sequence: one replacement character for its first byte.
            out += "\xEF\xBF\xBD";
            ++in;
            --inLeft;
            // Puts the converter back in its initial state before it resumes after the skipped
            // byte.
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(converter);
    return out;
}

std::string FormatBoxLine(int frame, const char* caption, const char* text)
{
    // Conversion must come before quoting: in code page 932 the second byte of a character can be
    // 0x5C, which Quoted would take for a backslash and split the character.
    return "box frame " + std::to_string(frame) + " caption " + Quoted(Cp932ToUtf8(caption)) + " text " +
           Quoted(Cp932ToUtf8(text)) + "\n";
}
