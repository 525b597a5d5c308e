// sanitizer_options.cpp: defaults of the sanitizer build's test executables. Leaks inside the
// system's graphics libraries (SDL's video drivers, EGL, GLX, Mesa) are not ours; their stacks
// are seen only with the slow unwinder, since those libraries keep no frame pointers.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libSDL2\n"
           "leak:libEGL\n"
           "leak:libGLX\n"
           "leak:libGL.so\n"
           "leak:libgallium\n"
           "leak:_dri.so\n"
           "leak:libLLVM\n"
           "leak:libX11\n";
}
