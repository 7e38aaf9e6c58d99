#include "Platform/JavaScript/JavaScriptCoreLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <memory>

namespace platform {

namespace {

// The name the engine's development package links programs against.
constexpr const char* kLibraryName = "libjavascriptcoregtk-4.1.so.0";

// A script here transforms a text in one go, with no page to keep
// responsive, which the collector's defaults (made for pages) serve badly:
// - It collects on the script's own thread: helper threads that mark at the
//   same time were woken and parked thousands of times in a run, and a script
//   over a 10 MB note took 130 ms with them against 92 ms without.
// - The young generation grows to at most twice its allowance between
//   collections, not eight times: when collections come often the engine lets
//   it grow, and a script over a long note then ran through about 8 MB of
//   fresh memory between two collections, a fault for every page of it. At
//   twice, a run over a 10 MB note took a third fewer faults and 155 ms
//   instead of 185 ms, its four times as many collections included.
// The options must be set before the engine makes its first machine, each
// through the setter of its own type; a library without the setters keeps
// its own.
void tuneTheCollector(void* handle) {
    using SetBoolean = int (*)(const char* option, int value);
    using SetUnsigned = int (*)(const char* option, unsigned value);
    using SetDouble = int (*)(const char* option, double value);
    if (const auto setBoolean = reinterpret_cast<SetBoolean>(::dlsym(handle, "jsc_options_set_boolean"))) {
        setBoolean("useConcurrentGC", 0);
    }
    if (const auto setUnsigned = reinterpret_cast<SetUnsigned>(::dlsym(handle, "jsc_options_set_uint"))) {
        setUnsigned("numberOfGCMarkers", 1);
    }
    if (const auto setDouble = reinterpret_cast<SetDouble>(::dlsym(handle, "jsc_options_set_double"))) {
        setDouble("maxEdenSizeForRateLimitingMultiplier", 2);
    }
}

// Set once a load has begun: from then on the engine's cages are as they are.
std::atomic<bool> loadBegun{false};

std::unique_ptr<JavaScriptCoreLibrary> load() {
    loadBegun = true;
    // Never unloaded: the engine keeps threads and state for the whole process.
    void* const handle = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return nullptr;
    }
    auto library = std::make_unique<JavaScriptCoreLibrary>();
    bool found = true;
#define SCRIVLOOM_JAVASCRIPTCORE_BIND(name)                                            \
    library->name = reinterpret_cast<decltype(library->name)>(::dlsym(handle, #name)); \
    found = found && library->name != nullptr;
    SCRIVLOOM_JAVASCRIPTCORE_FUNCTIONS(SCRIVLOOM_JAVASCRIPTCORE_BIND)
#undef SCRIVLOOM_JAVASCRIPTCORE_BIND
    if (found) {
        tuneTheCollector(handle);
    }
    return found ? std::move(library) : nullptr;
}

}  // namespace

const JavaScriptCoreLibrary* javaScriptCore() {
    // Never destroyed either: a script may still run on a background thread
    // while the process exits and runs its static destructors.
    static const JavaScriptCoreLibrary* const library = load().release();
    return library;
}

const JavaScriptCoreLibrary* javaScriptCoreWithoutCages() {
    static const bool cagesOff = [] {
        if (loadBegun) {
            return false;
        }
        // The engine's allocator reads this when the library is loaded.
        ::setenv("GIGACAGE_ENABLED", "0", 1);
        return true;
    }();
    return cagesOff ? javaScriptCore() : nullptr;
}

}  // namespace platform
