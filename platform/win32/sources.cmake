# Win32 service sources (paths relative to platform/).
set(PELLMOOR_WIN32_COMMON win32/window.cpp win32/messages.cpp win32/keyboard.cpp win32/text.cpp
  win32/codepages.cpp win32/files.cpp win32/startup.cpp win32/scaling.cpp win32/record.cpp)
set(PELLMOOR_WIN32_SDL win32/sdl_events.cpp win32/sdl_keys.cpp win32/sdl_clock.cpp win32/sdl_messagebox.cpp
  win32/sdl_x11keys.cpp win32/sdl_pads.cpp win32/sdl_scale.cpp win32/sdl_calendar.cpp
  win32/sdl_renderer_threads.cpp)
set(PELLMOOR_WIN32_SCRIPTED win32/scripted.cpp)
