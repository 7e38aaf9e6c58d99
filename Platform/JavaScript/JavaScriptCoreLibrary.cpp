#include "Platform/JavaScript/JavaScriptCoreLibrary.h"

#include <dlfcn.h>

#include <memory>

namespace platform {

namespace {

// The name the engine's development package links programs against.
constexpr const char* kLibraryName = "libjavascriptcoregtk-4.1.so.0";

// A script here transforms a text in one go, with no page to keep
// responsive, so the engine collects garbage on the script's own thread:
// helper threads that mark at the same time were woken and parked thousands
// of times in a run, and a script over a 10 MB note took 130 ms with them
// against 92 ms without. The options must be set before the engine makes its
// first machine; a library without the setters keeps its own.
void collectOnTheScriptsThread(void* handle) {
    using SetBoolean = int (*)(const char* option, int value);
    using SetUnsigned = int (*)(const char* option, unsigned value);
    if (const auto setBoolean = reinterpret_cast<SetBoolean>(::dlsym(handle, "jsc_options_set_boolean"))) {
        setBoolean("useConcurrentGC", 0);
    }
    if (const auto setUnsigned = reinterpret_cast<SetUnsigned>(::dlsym(handle, "jsc_options_set_uint"))) {
        setUnsigned("numberOfGCMarkers", 1);
    }
}

std::unique_ptr<JavaScriptCoreLibrary> load() {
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
        collectOnTheScriptsThread(handle);
    }
    return found ? std::move(library) : nullptr;
}

}  // namespace

const JavaScriptCoreLibrary* javaScriptCore() {
    static const std::unique_ptr<JavaScriptCoreLibrary> library = load();
    return library.get();
}

}  // namespace platform
