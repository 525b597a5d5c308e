// window_test.cpp: window classes and windows: a real SDL window behind CreateWindowExA.
#include <windows.h>
#include <win32/scripted.h>
#include <win32/win32_sdl.h>

#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

namespace {

// Shared with the tests as a global because the window procedure is a plain callback; SetUp
// empties it, so counts and order concern one test only.
std::vector<UINT> received;  // messages that reached TestProcedure, in order

// Records each message before handing it on. Default handling of WM_CLOSE calls this procedure
// again with WM_DESTROY, so recording afterwards would list the two in reverse.
LRESULT CALLBACK TestProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    received.push_back(message);
    return DefWindowProcA(window, message, wParam, lParam);
}

class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Several tests register the class name "template" and a duplicate is refused, so within
        // one process each test needs the earlier registrations gone.
        ScriptedReset();
        received.clear();
    }

    // Returns 0 when the registration is refused. Fields not set here stay zero from the
    // initialiser.
    static ATOM Register(const char* name, WNDPROC procedure)
    {
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = procedure;
        windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
        windowClass.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
        windowClass.lpszClassName = name;
        return RegisterClassExA(&windowClass);
    }

    static HWND Create(const char* className, const char* caption)
    {
        // CreateWindowExA takes the outer size, so the frame is added on both sides and the
        // caption once. With a frame of 3 and a caption of 20, a 640 x 480 client area needs 646 x
        // 506.
        int width = 640 + 2 * GetSystemMetrics(SM_CXDLGFRAME);
        int height = 480 + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION);
        return CreateWindowExA(0, className, caption, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, width, height,
                               NULL, NULL, GetModuleHandleA(NULL), NULL);
    }
};

TEST_F(Window, ClassRegistration)
{
    EXPECT_EQ(Register("one", nullptr), 0);  // no window procedure
    // The refused attempt above must not have taken the name, or this one would fail as a
    // duplicate.
    EXPECT_NE(Register("one", TestProcedure), 0);
    EXPECT_EQ(Register("one", TestProcedure), 0);  // the same name twice
    EXPECT_NE(Register("two", TestProcedure), 0);
    EXPECT_EQ(Create("three", "x"), nullptr);  // unknown class
}

TEST_F(Window, RealSdlWindowWithTheClientAreaAsked)
{
    ASSERT_NE(Register("template", TestProcedure), 0);
    HWND window = Create("template", "pellmoor");
    ASSERT_NE(window, nullptr);
    SDL_Window* sdlWindow = SdlWindowFromHandle(window);
    ASSERT_NE(sdlWindow, nullptr);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(sdlWindow, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    RECT client = {};
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right - client.left, 640);
    EXPECT_EQ(client.bottom - client.top, 480);
    EXPECT_STREQ(SDL_GetWindowTitle(sdlWindow), "pellmoor");
    Uint32 flags = SDL_GetWindowFlags(sdlWindow);
    EXPECT_NE(flags & SDL_WINDOW_OPENGL, 0u);
    // The style given in Create has no WS_THICKFRAME, so the user must not be able to resize the
    // window.
    EXPECT_EQ(flags & SDL_WINDOW_RESIZABLE, 0u);
    // Create leaves out WS_VISIBLE, so the window starts hidden.
    EXPECT_NE(flags & SDL_WINDOW_HIDDEN, 0u);  // until ShowWindow
    ShowWindow(window, SW_SHOWDEFAULT);
    EXPECT_NE(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_SHOWN, 0u);
    EXPECT_TRUE(UpdateWindow(window));
    // An OpenGL context can be made on it.
    SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
    EXPECT_NE(context, nullptr) << SDL_GetError();
    if (context != nullptr) {
        SDL_GL_DeleteContext(context);
    }
}

TEST_F(Window, CaptionInCodePage932IsShownAsUtf8)
{
    ASSERT_NE(Register("template", TestProcedure), 0);
    // Two bytes a character in code page 932 and three in UTF-8: these six bytes become nine in
    // the title.
    HWND window = Create("template", "\x83\x65\x83\x58\x83\x67");  // "テスト"
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(SdlWindowFromHandle(window)), "\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88");
}

TEST_F(Window, CloseDestroysTheWindowButKeepsItsSdlWindow)
{
    ASSERT_NE(Register("template", TestProcedure), 0);
    HWND window = Create("template", "pellmoor");
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWDEFAULT);
    EXPECT_EQ(GetForegroundWindow(), window);
    ScriptedRequestClose();
    MSG message;
    // Asking to close only queues WM_CLOSE; nothing reaches the procedure until the dispatch. The
    // assertion stops the test before an unfilled message is read.
    ASSERT_TRUE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, UINT(WM_CLOSE));
    DispatchMessageA(&message);
    // WM_CLOSE reached the procedure, whose default handling destroyed the window: WM_DESTROY.
    EXPECT_EQ(received, (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    // The handle must still lead to its SDL window after WM_DESTROY; that window is hidden, not
    // freed.
    SDL_Window* sdlWindow = SdlWindowFromHandle(window);
    ASSERT_NE(sdlWindow, nullptr);
    EXPECT_NE(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_HIDDEN, 0u);
    EXPECT_FALSE(DestroyWindow(window));  // already gone: no second WM_DESTROY
    EXPECT_EQ(received.size(), 2u);
    EXPECT_FALSE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
}

TEST_F(Window, NoWindowWhenCreationFails)
{
    ASSERT_NE(Register("template", TestProcedure), 0);
    // Set after the class is registered, so the null handle comes from the failed creation and not
    // from an unknown class.
    ScriptedSetWindowCreationFails(true);
    EXPECT_EQ(Create("template", "pellmoor"), nullptr);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST_F(Window, MetricsMakeTheOuterSize)
{
    // Zero metrics would let the client size test pass even if the frame and caption were never
    // subtracted.
    EXPECT_GT(GetSystemMetrics(SM_CXDLGFRAME), 0);
    EXPECT_GT(GetSystemMetrics(SM_CYDLGFRAME), 0);
    EXPECT_GT(GetSystemMetrics(SM_CYCAPTION), 0);
    EXPECT_NE(LoadIconA(NULL, IDI_APPLICATION), nullptr);
    EXPECT_NE(LoadIconA(NULL, IDI_WINLOGO), LoadIconA(NULL, IDI_APPLICATION));
    EXPECT_NE(GetStockObject(WHITE_BRUSH), nullptr);
    EXPECT_NE(GetModuleHandleA(NULL), nullptr);
}

}  // namespace
