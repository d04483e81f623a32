// libcurl, loaded on the first page fetch rather than with the program. A list of audio
// addresses never needs it, and the libraries that come with it (a second TLS stack,
// Kerberos, LDAP, SSH) cost 4.5 MiB of memory and their start-up in every run.
#pragma once

#include <curl/curl.h>

namespace platform {

struct CurlLibrary {
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
};

// The library, loaded and initialised once; null when it cannot be loaded.
const CurlLibrary* Curl();

}  // namespace platform
