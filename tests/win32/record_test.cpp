// record_test.cpp: a run played on the SDL backend from SDL events (keys, a focus loss, a
// message box) and recorded; pellmoor-shot replays the recording to the very same trace.
#include "shell/shell.h"
#include "support/picture_files.h"
#include "support/stage_files.h"
#include "support/tool_run.h"
#include "tools/shot/report.h"

#include <d3d8_test.h>
#include <win32/win32_private.h>
#include <win32/win32_sdl.h>

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

namespace {

class Headless : public ::testing::Environment {
public:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
};
const ::testing::Environment* const headless = ::testing::AddGlobalTestEnvironment(new Headless);

// What the live run saw, and where its events stand.
struct LiveRun {
    std::string trace;          // the state after every frame, as pellmoor-shot writes it
    uint32_t seedSeen = 0;      // the random state in frame 1, before anything drew from it
    bool played = false;        // a stage has been played
    int backAtTitle = 0;        // the frame in which the game came back to the title, 0 before
    std::string fileAtFrame30;  // the recording as it stood in frame 30
};
LiveRun live;

void PushKey(SDL_Keycode keycode, SDL_Scancode scancode, bool down)
{
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SDL_GetWindowID(SdlWindowFromHandle(mainWindow));
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = keycode;
    event.key.keysym.scancode = scancode;
    SDL_PushEvent(&event);
}

void PushFocus(bool gained)
{
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(SdlWindowFromHandle(mainWindow));
    event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&event);
}

// The offscreen driver gives no window the focus: the game window gets it as it is shown, as
// a desktop would give it.
int FocusWhenShown(void*, SDL_Event* event)
{
    if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_SHOWN) {
        SDL_Event focus = *event;
        focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        SDL_PushEvent(&focus);
    }
    return 1;
}

// Every Present: the frame's state into the trace, then the player's next moves as SDL events,
// which the following passes of the main loop take one message at a time.
void AtPresent(IDirect3DDevice8*, void*)
{
    live.trace += FormatTraceFrame();
    int frame = frameCounter;
    if (frame == 1) {
        live.seedSeen = randomState;
    }
    if (gameState == StatePlaying) {
        live.played = true;
    }
    if (live.played && gameState == StateTitle && live.backAtTitle == 0) {
        live.backAtTitle = frame;
    }
    switch (frame) {
    case 2:
        PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, true);
        break;
    case 4:
        PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, false);
        break;
    case 6:
        PushKey(SDLK_UP, SDL_SCANCODE_UP, true);
        PushKey(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, true);
        PushKey(SDLK_a, SDL_SCANCODE_A, true);
        break;
    case 10:
        PushKey(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, false);
        PushKey(SDLK_a, SDL_SCANCODE_A, false);
        break;
    case 18:
        // Another window takes the focus and gives it back: every key held is let go.
        PushFocus(false);
        PushFocus(true);
        break;
    case 22:
        PushKey(SDLK_UP, SDL_SCANCODE_UP, true);
        PushKey(SDLK_LEFT, SDL_SCANCODE_LEFT, true);
        break;
    case 24:
        PushKey(SDLK_LEFT, SDL_SCANCODE_LEFT, false);
        break;
    case 30:
        live.fileAtFrame30 = ReadText("run.keys");
        break;
    default:
        break;
    }
    // Back at the title after the "GAME OVER" box: a little more, then Escape; and Escape in
    // any case, should the player never fall.
    if (live.backAtTitle != 0 && frame == live.backAtTitle + 2) {
        PushKey(SDLK_UP, SDL_SCANCODE_UP, false);
    }
    if ((live.backAtTitle != 0 && frame == live.backAtTitle + 5) || frame == 400) {
        PushKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, true);
    }
}

// The shared pictures and a small floor to walk off, with two wandering enemies.
void WriteGameData()
{
    WriteSolidGamePictures();
    TestStage stage;
    stage.blocks.push_back(BoxBlock({-3, -1, -3}, {3, 0, 3}));
    stage.placements.push_back(PlayerAt({0, 0, 0}));
    stage.placements.push_back(EnemyAt({2.5f, 0, -2.5f}, 1.0f));
    stage.placements.push_back(EnemyAt({-2.5f, 0, -2.5f}, -2.0f));
    stage.placements.push_back(GoalAt({-2.5f, 0, 2.5f}));
    WriteStage(1, stage);
}

// The number after `key` in `text`, or -1.
long long NumberAfter(const std::string& text, const std::string& key)
{
    size_t at = text.find(key);
    if (at == std::string::npos) {
        return -1;
    }
    return std::atoll(text.c_str() + at + key.size());
}

TEST(RecordedRun, ReplaysToTheSameTrace)
{
    ScopedStageFolder folder;
    WriteGameData();
    live = LiveRun();
    D3DTestSetPresentHook(AtPresent, nullptr);
    ASSERT_TRUE(Win32StartRecording("run.keys"));
    SDL_AddEventWatch(FocusWhenShown, nullptr);
    testing::internal::CaptureStderr();
    char commandLine[] = "";
    int result = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWDEFAULT);
    SDL_DelEventWatch(FocusWhenShown, nullptr);
    Win32ShutDown();  // the end of the process: the recording is closed
    std::string boxes = testing::internal::GetCapturedStderr();
    D3DTestSetPresentHook(nullptr, nullptr);
    ASSERT_EQ(result, 1);

    // The run went as planned: a game, a fall, the box (on standard error, with no display).
    ASSERT_NE(live.backAtTitle, 0) << "the player never fell";
    EXPECT_NE(boxes.find("GAME OVER: "), std::string::npos) << boxes;

    std::string recording = ReadText("run.keys");
    SCOPED_TRACE(recording);
    // The first line names the seed; it is the random state the game started with.
    ASSERT_EQ(recording.rfind("# ", 0), 0u);
    std::string firstLine = recording.substr(0, recording.find('\n'));
    long long seed = NumberAfter(firstLine, "--seed ");
    ASSERT_GE(seed, 0) << firstLine;
    EXPECT_EQ(uint32_t(seed), live.seedSeen);
    long long frames = NumberAfter(recording, "--run ");
    ASSERT_GT(frames, 0);
    EXPECT_EQ(frames, frameCounter);

    // Written as it went: in frame 30 the file ended with the run of frames up to 30.
    std::string tail = live.fileAtFrame30.substr(live.fileAtFrame30.rfind('\n', live.fileAtFrame30.size() - 2) + 1);
    EXPECT_EQ(tail.substr(tail.find('-')), "-30 UP\n") << live.fileAtFrame30;

    ToolOutcome replay = RunTool(PELLMOOR_SHOT_PATH, "--keys run.keys --seed " + std::to_string(seed) + " --run " +
                                                         std::to_string(frames) + " --trace replay.trace");
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_NE(replay.out.find("box frame " + std::to_string(live.backAtTitle) + " caption \"GAME OVER\""),
              std::string::npos)
        << replay.out;
    std::string replayed = ReadText("replay.trace");
    ASSERT_FALSE(live.trace.empty());
    // The whole trace, frame by frame; on a difference, the first frame that differs.
    if (replayed != live.trace) {
        size_t at = 0;
        while (at < replayed.size() && at < live.trace.size() && replayed[at] == live.trace[at]) {
            at++;
        }
        size_t start = live.trace.rfind("frame ", at);
        FAIL() << "the replay differs from frame on: " << live.trace.substr(start, 300)
               << "\nreplayed: " << replayed.substr(start, 300);
    }
}

}  // namespace
