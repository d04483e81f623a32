// Linked into every program of the ThreadSanitizer build. The sanitizer sleeps a second at
// exit while other threads live, to catch races at exit; the engine's spare threads live
// on for a while once their work is done, so every run of qzln-get would end a second late
// and the checks that a failure comes at once would fail. Races in our own ending are
// caught without it: the spare threads hold no work at exit.
extern "C" const char* __tsan_default_options() {
    return "atexit_sleep_ms=0";
}
