// A library the crash child loads after the reporter is enabled and crashes
// in at once, so the report must find it without the list made at enable.

extern "C" __attribute__((noinline, visibility("default"))) void ruderizor_plugin_crash(
    volatile int* target) {
    *target = 42;
    asm volatile("" ::: "memory");
}
