#pragma once

#include <curl/curl.h>

#include "Platform/Foundation/LoadableModule.h"

namespace platform {

// libcurl, with the thirty-odd libraries under it (TLS, Kerberos, LDAP, SSH,
// compression), lives in a module of its own (Curl/) that the first transfer
// loads: mapping and relocating them took a good part of every start,
// though most runs never go on the network. The module is built with the
// program against the same headers, so the table holds curl's own functions
// with their own types.
struct CurlLibrary {
    decltype(&curl_global_init) globalInit;
    decltype(&curl_free) free;
    decltype(&curl_easy_init) easyInit;
    decltype(&curl_easy_setopt) easySetopt;
    decltype(&curl_easy_getinfo) easyGetinfo;
    decltype(&curl_easy_perform) easyPerform;
    decltype(&curl_easy_reset) easyReset;
    decltype(&curl_easy_cleanup) easyCleanup;
    decltype(&curl_easy_strerror) easyStrerror;
    decltype(&curl_multi_init) multiInit;
    decltype(&curl_multi_setopt) multiSetopt;
    decltype(&curl_multi_add_handle) multiAddHandle;
    decltype(&curl_multi_remove_handle) multiRemoveHandle;
    decltype(&curl_multi_socket_action) multiSocketAction;
    decltype(&curl_multi_info_read) multiInfoRead;
    decltype(&curl_multi_cleanup) multiCleanup;
    decltype(&curl_slist_append) slistAppend;
    decltype(&curl_slist_free_all) slistFreeAll;
    decltype(&curl_url) url;
    decltype(&curl_url_set) urlSet;
    decltype(&curl_url_get) urlGet;
    decltype(&curl_url_cleanup) urlCleanup;
};

// The name under which the module exports its table, a `const CurlLibrary`.
inline constexpr const char* kCurlLibrarySymbol = "scrivloom_curl";

// The library, loaded by the first call from any thread, initialised once
// (curl_global_init) and never unloaded. Its table is null when the module
// cannot be loaded, and its failure then says why: every transfer fails
// with that reason, and nothing else is touched.
const ModuleTable<CurlLibrary>& curlLibrary();

// The table of a library already loaded: only for code that holds a handle
// the table made, so the library is known to be there.
inline const CurlLibrary& loadedCurl() {
    return *curlLibrary().table;
}

}  // namespace platform
