// shot.cpp: pellmoor-shot: runs the real game headless on the scripted backend, with keys from
// a script, and writes chosen frames as PNG files and the state after every frame as a trace.
#include "keyscript.h"
#include "report.h"

#include "graphics/graphics.h"
#include "shell/shell.h"

#include <d3d8_test.h>
#include <scripted.h>
#include <win32/startup.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the game under a script and records what it shows. main reads the options into the shared
// `run`, opens the outputs, installs three hooks and calls WinMain, which holds control until the
// game ends. Meanwhile BeforeKeyboard feeds the keys and stops the run, AtPresent writes pictures,
// pixels and trace, and AtMessageBox prints boxes to standard output. The hooks only note a write
// failure in `run`; main turns it into the exit status after closing the files.
constexpr int kExitRunEnded = 0;
constexpr int kExitStartUpFailed = 1;
// Also returned when a key script cannot be read or parsed, and when output fails, even after a
// complete run.
constexpr int kExitBadUsage = 2;

// Both ends are included; a single frame has first equal to last.
struct FrameRange {
    int32_t first;
    int32_t last;
};

// What the command line asked for; the hooks read it during the run.
struct Run {
    KeyScript script;
    uint32_t seed = 1;
    int32_t frames = 0;  // how many frames to run
    std::vector<FrameRange> saved;
    // Empty when no pictures are wanted; otherwise main makes it absolute before the game starts.
    std::string outFolder;
    // A null trace or pixels file means that output was not asked for, and AtPresent skips it.
    FILE* trace = nullptr;
    FILE* pixels = nullptr;  // every frame's back buffer, one after the other
    bool failed = false;     // a frame or a trace line could not be written
};

// Global because the keyboard hook takes no argument through which it could be passed.
Run run;

const char kUsage[] =
    "usage: pellmoor-shot [--keys FILE] [--seed N] [--run N] [--frames LIST --out DIR] [--trace FILE]\n"
    "                     [--pixels FILE] [--plain]\n"
    "Runs the game headless. Its data/ folder is found as the game finds it: in the current\n"
    "folder, else beside the program, else the installed one. Paths are taken from the current\n"
    "folder.\n"
    "  --keys FILE    key script: lines of 'FIRST[-LAST] KEY...', keys UP DOWN LEFT RIGHT SHIFT\n"
    "                 RETURN ESCAPE A Z, '#' starts a comment\n"
    "  --seed N       random state after start-up, 0 to 4294967295 (default 1)\n"
    "  --run N        frames to run (default: the script's last frame plus 1, or 1)\n"
    "  --frames LIST  frames to save, e.g. 1,5,10-12, as DIR/frame-<n>.png (needs --out)\n"
    "  --out DIR      folder for the saved frames, made if missing\n"
    "  --trace FILE   the state after every frame\n"
    "  --pixels FILE  every frame's back buffer, one after the other: 640 x 480 pixels, top row\n"
    "                 first, each 4 bytes B, G, R, A (a named pipe will do)\n"
    "  --plain        draws plainly: every render state reaches OpenGL as asked, with none of\n"
    "                 the shortcuts that cannot change a pixel (to compare pictures with)\n"
    "Exit status: 0 when the run ends, 1 when the game's start-up failed, 2 for bad usage\n"
    "or output that cannot be written.\n";

// Returns the exit status so that main can report and leave in one statement.
int BadUsage(const std::string& message)
{
    std::fprintf(stderr, "pellmoor-shot: %s\n%s", message.c_str(), kUsage);
    return kExitBadUsage;
}

bool ParseFrameList(const std::string& text, std::vector<FrameRange>* ranges)
{
    const uint64_t kMaxFrame = 2147483647;
    std::stringstream items(text);
    std::string item;
    int count = 0;
    while (std::getline(items, item, ',')) {
        size_t dash = item.find('-');
        uint64_t first = 0;
        uint64_t last = 0;
        std::string firstText = dash == std::string::npos ? item : item.substr(0, dash);
        std::string lastText = dash == std::string::npos ? item : item.substr(dash + 1);
        // The low bound of 1 refuses frame 0, and an empty item, as in "1,,5", fails because
        // ParseDecimal wants at least one digit.
        if (!ParseDecimal(firstText, 1, kMaxFrame, &first) || !ParseDecimal(lastText, 1, kMaxFrame, &last) ||
            last < first) {
            return false;
        }
        ranges->push_back(FrameRange{int32_t(first), int32_t(last)});
        ++count;
    }
    // getline yields no empty item after a final comma, so "1,5," has to be caught here. The count
    // is tested first because back() on an empty string is undefined.
    return count > 0 && text.back() != ',';
}

// Ranges may overlap or come in any order; a frame is saved once however many of them hold it.
bool IsSaved(int32_t frame)
{
    for (const FrameRange& range : run.saved) {
        if (frame >= range.first && frame <= range.last) {
            return true;
        }
    }
    return false;
}

// Before each frame samples the keyboard: the seed before the first frame, the frame's keys,
// and the end of the run after the last frame.
void BeforeKeyboard(void)
{
    if (frameCounter == 1) {
        randomState = run.seed;  // nothing has drawn a random number since InitGame returned
    }
    BYTE table[256];
    KeyTableForFrame(run.script, frameCounter, table);
    ScriptedSetKeyTable(table);
    // Cleared while the last frame is sampling its keys: with --run 5 this happens when the
    // counter reads 5. The comparison is >= so that a counter already past the end stops the run
    // too.
    if (frameCounter >= run.frames) {
        isRunning = 0;
    }
}

// Each frame's Present: the frame is complete, and so is the state it leaves.
void AtPresent(IDirect3DDevice8* presenting, void*)
{
    if (!run.outFolder.empty() && IsSaved(frameCounter)) {
        std::string path = run.outFolder + "/frame-" + std::to_string(frameCounter) + ".png";
        if (!D3DTestSaveBackBufferPng(presenting, path.c_str())) {
            std::fprintf(stderr, "pellmoor-shot: %s: cannot be written\n", path.c_str());
            // A failure does not stop the run: later frames are still attempted, and main reports
            // it at the end.
            run.failed = true;
        }
    }
    if (run.pixels != nullptr) {
        // One DWORD per pixel, 640 x 480 x 4 = 1228800 bytes a frame. The frames follow each other
        // without a header, so a reader finds frame n by its size alone.
        std::vector<DWORD> argb(size_t(D3DTEST_BACKBUFFER_WIDTH) * D3DTEST_BACKBUFFER_HEIGHT);
        if (!D3DTestReadBackBuffer(presenting, argb.data()) ||
            std::fwrite(argb.data(), sizeof(DWORD), argb.size(), run.pixels) != argb.size()) {
            run.failed = true;
        }
    }
    if (run.trace != nullptr) {
        std::string lines = FormatTraceFrame();
        if (std::fwrite(lines.data(), 1, lines.size(), run.trace) != lines.size()) {
            run.failed = true;
        }
    }
}

void AtMessageBox(const ScriptedBox* box)
{
    std::string line = FormatBoxLine(frameCounter, box->caption, box->text);
    std::fwrite(line.data(), 1, line.size(), stdout);
    // Flushed at once, so that a reader on a pipe sees the box while the game is still running.
    std::fflush(stdout);
}

// Read as binary, so a CR stays in the text and is left to ParseKeyScript to strip. An empty file
// counts as read and gives an empty script.
bool ReadWholeFile(const std::string& path, std::string* text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::stringstream contents;
    contents << file.rdbuf();
    *text = contents.str();
    return !file.bad();
}

}  // namespace

int main(int argc, char** argv)
{
    std::string keysPath;
    std::string tracePath;
    std::string pixelsPath;
    std::string frameList;
    bool plain = false;
    bool runGiven = false;
    uint64_t runFrames = 1;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            return kExitRunEnded;
        }
        if (option == "--plain") {
            plain = true;
            continue;
        }
        // Unknown names are refused before a value is looked for, so a mistyped last option is
        // called unknown and not short of a value. It also lets the final else below stand for
        // --trace alone.
        if (option != "--keys" && option != "--seed" && option != "--run" && option != "--frames" &&
            option != "--out" && option != "--trace" && option != "--pixels") {
            return BadUsage("unknown option '" + option + "'");
        }
        if (i + 1 >= argc) {
            return BadUsage(option + " needs a value");
        }
        std::string value = argv[++i];
        if (option == "--keys") {
            keysPath = value;
        } else if (option == "--seed") {
            uint64_t seed = 0;
            // The upper bound is the largest 32-bit value, so the cast below loses nothing.
            if (!ParseDecimal(value, 0, 4294967295u, &seed)) {
                return BadUsage("--seed: '" + value + "' is not a number from 0 to 4294967295");
            }
            run.seed = uint32_t(seed);
        } else if (option == "--run") {
            if (!ParseDecimal(value, 1, 2147483647, &runFrames)) {
                return BadUsage("--run: '" + value + "' is not a number from 1 to 2147483647");
            }
            runGiven = true;
        } else if (option == "--frames") {
            frameList = value;
            // A repeated --frames replaces the earlier list and does not add to it.
            run.saved.clear();
            if (!ParseFrameList(value, &run.saved)) {
                return BadUsage("--frames: '" + value + "' is not a list of frames such as 1,5,10-12");
            }
        } else if (option == "--out") {
            run.outFolder = value;
        } else if (option == "--pixels") {
            pixelsPath = value;
        } else {
            tracePath = value;
        }
    }
    // True when just one of the two was given.
    if (frameList.empty() != run.outFolder.empty()) {
        return BadUsage("--frames and --out go together");
    }

    if (!keysPath.empty()) {
        std::string text;
        if (!ReadWholeFile(keysPath, &text)) {
            std::fprintf(stderr, "%s: cannot be read\n", keysPath.c_str());
            return kExitBadUsage;
        }
        std::string error;
        // The error text starts with its line number, so the message below reads "FILE:LINE:
        // message".
        if (!ParseKeyScript(text, &run.script, &error)) {
            std::fprintf(stderr, "%s:%s\n", keysPath.c_str(), error.c_str());
            return kExitBadUsage;
        }
    }
    if (!runGiven) {
        // Widened before adding 1, since the last frame may be 2147483647 and the sum would
        // overflow 32 bits; the clamp below brings it back. A script ending at frame 30 runs 31
        // frames, the last with no key held, and one without entries runs a single frame.
        runFrames = keysPath.empty() ? 1 : uint64_t(run.script.lastFrame) + 1;
        if (runFrames > 2147483647) {
            runFrames = 2147483647;
        }
    }
    run.frames = int32_t(runFrames);
    int32_t lastSaved = 0;
    for (const FrameRange& range : run.saved) {
        lastSaved = range.last > lastSaved ? range.last : lastSaved;
    }
    // A frame past the end would never be presented, so it is refused before anything is written:
    // --run 5 with --frames 1,5,10-12 gives 12 here and fails.
    if (lastSaved > run.frames) {
        return BadUsage("--frames " + std::to_string(lastSaved) + ": the run ends at frame " +
                        std::to_string(run.frames));
    }

    if (!run.outFolder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(run.outFolder, error);
        // The test is whether the folder is there now, not what create_directories reported, so an
        // existing folder is accepted.
        if (!std::filesystem::is_directory(run.outFolder, error)) {
            std::fprintf(stderr, "pellmoor-shot: %s: cannot be made\n", run.outFolder.c_str());
            return kExitBadUsage;
        }
        // Frames are written after the start-up may have changed the working folder.
        run.outFolder = std::filesystem::absolute(run.outFolder, error).string();
    }
    if (!tracePath.empty()) {
        // Opened before StartupFindData and the game run, while a relative path still refers to
        // the caller's folder. The pixels file below follows the same rule.
        run.trace = std::fopen(tracePath.c_str(), "wb");
        if (run.trace == nullptr) {
            std::fprintf(stderr, "pellmoor-shot: %s: cannot be written\n", tracePath.c_str());
            return kExitBadUsage;
        }
    }

    if (!pixelsPath.empty()) {
        run.pixels = std::fopen(pixelsPath.c_str(), "wb");
        if (run.pixels == nullptr) {
            std::fprintf(stderr, "pellmoor-shot: %s: cannot be written\n", pixelsPath.c_str());
            return kExitBadUsage;
        }
    }

    StartupFindData("pellmoor-shot");
    D3DTestDrawPlainly(plain);
    ScriptedReset();
    // The hooks have to be in place before WinMain, because the whole run takes place inside that
    // call.
    ScriptedSetKeyboardHook(BeforeKeyboard);
    ScriptedSetBoxHook(AtMessageBox);
    D3DTestSetPresentHook(AtPresent, nullptr);
    // A writable array, because WinMain takes a non-const char pointer.
    char commandLine[] = "";
    int result = WinMain(GetModuleHandleA(NULL), NULL, commandLine, SW_SHOWDEFAULT);

    // fclose writes out what is still buffered, so a full disk may show only here, after each
    // fwrite has seemed to succeed.
    if (run.trace != nullptr && std::fclose(run.trace) != 0) {
        run.failed = true;
    }
    if (run.pixels != nullptr && std::fclose(run.pixels) != 0) {
        run.failed = true;
    }
    // Checked before the game's own result, so lost output gives status 2 even if start-up failed
    // as well.
    if (run.failed) {
        std::fprintf(stderr, "pellmoor-shot: some output could not be written\n");
        return kExitBadUsage;
    }
    // WinMain's 1 stands for a run that ended and becomes 0 for the shell; other values become 1.
    return result == 1 ? kExitRunEnded : kExitStartUpFailed;
}
