// report.h: pellmoor-shot's text output: the trace of each frame and the message box lines.
#pragma once

#include <string>

// The state after a frame: the frame line, one line per occupied actor slot, the camera line.
std::string FormatTraceFrame(void);

// "box frame <n> caption "..." text "..."", caption and text converted from code page 932.
std::string FormatBoxLine(int frame, const char* caption, const char* text);

// Code page 932 bytes as UTF-8, each byte that is not valid code page 932 as U+FFFD.
std::string Cp932ToUtf8(const char* text);
