#include "Platform/Foundation/CurlLibrary.h"

// The names are parenthesised so that curl's type-checking macros of the
// same names are not expanded.
extern "C" __attribute__((visibility("default")))
const platform::CurlLibrary scrivloom_curl{(curl_global_init),
                                           (curl_free),
                                           (curl_easy_init),
                                           (curl_easy_setopt),
                                           (curl_easy_getinfo),
                                           (curl_easy_perform),
                                           (curl_easy_reset),
                                           (curl_easy_cleanup),
                                           (curl_easy_strerror),
                                           (curl_multi_init),
                                           (curl_multi_setopt),
                                           (curl_multi_add_handle),
                                           (curl_multi_remove_handle),
                                           (curl_multi_socket_action),
                                           (curl_multi_info_read),
                                           (curl_multi_cleanup),
                                           (curl_slist_append),
                                           (curl_slist_free_all),
                                           (curl_url),
                                           (curl_url_set),
                                           (curl_url_get),
                                           (curl_url_cleanup)};
