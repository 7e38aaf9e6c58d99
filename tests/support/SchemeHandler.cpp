#include "tests/support/SchemeHandler.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace support {
namespace {

namespace fs = std::filesystem;

fs::path folderOf(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr ? fs::path(value) : fs::path();
}

fs::path desktopFile(const std::string& scheme) {
    return folderOf("XDG_DATA_HOME") / "applications" / ("scrivloom-test-" + scheme + ".desktop");
}

// The schemes that have a handler now, in the order the list names them.
std::set<std::string>& installed() {
    static std::set<std::string> schemes;
    return schemes;
}

// Replaces `path` in one step, so that the lookup never reads half a file.
void replaceFile(const fs::path& path, const std::string& contents) {
    fs::create_directories(path.parent_path());
    const fs::path written = path.string() + ".part";
    std::ofstream(written, std::ios::binary | std::ios::trunc) << contents;
    fs::rename(written, path);
}

void writeDefaultsList() {
    std::string list = "[Default Applications]\n";
    for (const std::string& scheme : installed()) {
        list += "x-scheme-handler/" + scheme + "=" + desktopFile(scheme).filename().string() + "\n";
    }
    replaceFile(folderOf("XDG_CONFIG_HOME") / "mimeapps.list", list);
}

bool lookupFinds(const std::string& scheme) {
    GAppInfo* program = g_app_info_get_default_for_uri_scheme(scheme.c_str());
    if (program == nullptr) {
        return false;
    }
    g_object_unref(program);
    return true;
}

gboolean markLate(gpointer late) {
    *static_cast<bool*>(late) = true;
    return G_SOURCE_REMOVE;
}

// GIO rereads the lists when its file monitors report a change, which they
// do on a thread of their own; the signal of the application-info monitor
// (taken by the caller before the files changed) wakes this loop once that
// has happened. The guard only ends a wait that would otherwise never end.
void waitUntilLookupFinds(const std::string& scheme, bool expected) {
    bool late = false;
    const guint guard = g_timeout_add_seconds(20, markLate, &late);
    while (lookupFinds(scheme) != expected && !late) {
        g_main_context_iteration(nullptr, TRUE);
    }
    if (!late) {
        g_source_remove(guard);
    }
    ASSERT_FALSE(late) << "GIO never saw the handler of \"" << scheme << ":\" "
                       << (expected ? "installed" : "removed");
}

}  // namespace

SchemeHandler::SchemeHandler(std::string scheme) : scheme_(std::move(scheme)) {
    GAppInfoMonitor* monitor = g_app_info_monitor_get();
    replaceFile(desktopFile(scheme_), "[Desktop Entry]\nType=Application\nName=Opens " + scheme_ +
                                          " addresses\nExec=true %u\nMimeType=x-scheme-handler/" + scheme_ +
                                          ";\n");
    installed().insert(scheme_);
    writeDefaultsList();
    waitUntilLookupFinds(scheme_, true);
    g_object_unref(monitor);
}

SchemeHandler::~SchemeHandler() {
    GAppInfoMonitor* monitor = g_app_info_monitor_get();
    installed().erase(scheme_);
    writeDefaultsList();
    fs::remove(desktopFile(scheme_));
    waitUntilLookupFinds(scheme_, false);
    g_object_unref(monitor);
}

}  // namespace support
