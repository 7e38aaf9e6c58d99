#include "Platform/JavaScript/JavaScriptCoreLibrary.h"

#include <dlfcn.h>

#include <memory>

namespace platform {

namespace {

// The name the engine's development package links programs against.
constexpr const char* kLibraryName = "libjavascriptcoregtk-4.1.so.0";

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
    return found ? std::move(library) : nullptr;
}

}  // namespace

const JavaScriptCoreLibrary* javaScriptCore() {
    static const std::unique_ptr<JavaScriptCoreLibrary> library = load();
    return library.get();
}

}  // namespace platform
