// sanitizer_options.cpp: defaults of the sanitizer build's test executables. Leaks inside the
// system's graphics libraries (SDL's video drivers, EGL, GLX, Mesa) are not ours; their stacks
// are seen only with the slow unwinder, since those libraries keep no frame pointers.
//
// Tests that draw run Mesa's shader compiler, which registers unwind tables while the
// unwinder's lock is held, so that the slow unwinder deadlocks there: they unwind fast, and
// go without the leak check, whose stacks from inside the compiled shaders (and the unloaded
// driver) could not be told apart from ours.
extern "C" const char* __asan_default_options()
{
#ifdef PELLMOOR_TEST_DRAWS
    return "fast_unwind_on_malloc=1:detect_leaks=0";
#else
    return "fast_unwind_on_malloc=0";
#endif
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
