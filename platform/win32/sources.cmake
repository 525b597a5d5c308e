# Win32 service sources (paths relative to platform/).
set(PELLMOOR_WIN32_COMMON)
set(PELLMOOR_WIN32_SDL)
set(PELLMOOR_WIN32_SCRIPTED)
