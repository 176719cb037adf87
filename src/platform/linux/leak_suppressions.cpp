// Built only into the sanitized and fuzzing programs: the leak checker's suppressions for
// what libraries we do not own keep for the life of the process, so that a run by hand
// needs no environment and still stops on every leak of ours. LSAN_OPTIONS may add more.
//   libvorbisfile  a failed open of a chained file keeps the serial numbers it had read
//                  of the link that failed (8 bytes each); its stacks end inside the library
//   the window     the X connection, D-Bus (reached through SDL's video start) and the
//                  GL driver's start-up
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbisfile.so\n"
           "leak:libdbus-1.so\n"
           "leak:libX11.so\n"
           "leak:libGLX\n"
           "leak:libGL.so\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libSDL2\n";
}

// The libraries unload their modules (the GL driver) before the leak check at exit, after
// which what those keep can no longer be traced to them: kept loaded, they match.
extern "C" int dlclose(void*) { return 0; }
