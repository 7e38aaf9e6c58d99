// A library the crash child loads before the reporter is enabled and unloads
// again before it loads the plugin, which the loader then tends to map at the
// same address: the report must not name this library for the plugin.

extern "C" __attribute__((noinline, visibility("default"))) int ruderizor_unloaded_twice(int value) {
    return value * 2;
}
