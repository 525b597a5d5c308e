// entry.cpp: the process start-up of the game binary: the platform's own options, then WinMain
// with the module's instance.
#include "win32/win32_private.h"

#include <cstdio>
#include <cstring>

// What start-up does with its options; the exit status for a bad one.
constexpr int kExitBadOption = 2;

int main(int argc, char** argv)
{
    // The platform's options are taken out; the rest is the command line as the platform hands
    // it over: the arguments after the program name.
    static char commandLine[4096];
    size_t used = 0;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--record") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "pellmoor: --record needs a file name\n");
                return kExitBadOption;
            }
            i++;
            if (!Win32StartRecording(argv[i])) {
                std::fprintf(stderr, "pellmoor: --record %s: cannot be written\n", argv[i]);
                return kExitBadOption;
            }
            continue;
        }
        size_t length = std::strlen(argv[i]);
        if (used + length + 2 > sizeof commandLine) {
            break;
        }
        if (used > 0) {
            commandLine[used++] = ' ';
        }
        std::memcpy(commandLine + used, argv[i], length);
        used += length;
    }
    commandLine[used] = '\0';

    int result = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWDEFAULT);
    Win32ShutDown();
    return result;
}
