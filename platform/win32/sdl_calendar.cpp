// sdl_calendar.cpp: the calendar clock of the game binary (SDL backend): every call of time()
// in the program's own code comes here (the linker is told so), and the reading is noted, so
// that a recorded run can name the seed the game made from it.
#include "win32/win32_private.h"

#include <cstdint>
#include <ctime>

extern "C" time_t __real_time(time_t* result);

extern "C" time_t __wrap_time(time_t* result)
{
    time_t now = __real_time(result);
    Win32NoteCalendar(uint32_t(now));
    return now;
}
