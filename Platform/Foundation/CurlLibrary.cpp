#include "Platform/Foundation/CurlLibrary.h"

namespace platform {

const ModuleTable<CurlLibrary>& curlLibrary() {
    // A function-local static is made once, also with callers on several
    // threads, which curl_global_init (not thread-safe itself) needs.
    static const ModuleTable<CurlLibrary> loaded = [] {
        auto module = ModuleTable<CurlLibrary>::load({SCRIVLOOM_CURL_INSTALLED, SCRIVLOOM_CURL_BUILT},
                                                     kCurlLibrarySymbol);
        if (module.table != nullptr) {
            module.table->globalInit(CURL_GLOBAL_DEFAULT);
        }
        return module;
    }();
    return loaded;
}

}  // namespace platform
