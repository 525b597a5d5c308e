// entry.cpp: the process start-up of the game binary: the platform's options, the folder of the
// game's data, then WinMain with the module's instance.
#include "win32/startup.h"
#include "win32/win32_private.h"

#include <cstring>

int main(int argc, char** argv)
{
    int status = StartupReadOptions(argc, argv);
    if (status != kStartupGoOn) {
        return status;
    }
    StartupFindData("pellmoor");

    // The command line as the platform hands it over: the arguments after the program name.
    static char commandLine[4096];
    size_t used = 0;
    for (int i = 1; i < argc; i++) {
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
