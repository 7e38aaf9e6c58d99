/*
 * Asks GIO for the scheme's default handler and drops the returned reference at once, keeping only
 * whether one existed.
 */
#include "Platform/AppKit/SchemeHandlers.h"

#include <gio/gio.h>

namespace platform {

bool hasProgramForScheme(const std::string& scheme) {
    if (scheme.empty()) {
        return false;
    }
    GAppInfo* program = g_app_info_get_default_for_uri_scheme(scheme.c_str());
    if (program == nullptr) {
        return false;
    }
    g_object_unref(program);
    return true;
}

}  // namespace platform
