// keep_modules.cpp: linked into every executable of the sanitizer build, and only there.
// Modules loaded at run time (the GL driver and what it pulls in) stay loaded to the end, so
// that the leak checker can name them in its reports and lsan.supp can leave out their own
// leaks by module name.
extern "C" int dlclose(void*)
{
    return 0;
}
