/*
 * Opens libcurl at run time and fills a table of its entry points, so nothing of it is mapped
 * until Curl is first called. Curl caches the outcome of a single Load in a function-local static,
 * so every caller gets the same table or the same null. Load runs curl_global_init only after all
 * nine symbols are found.
 */
#include "platform/posix/curl_library.h"

#include <dlfcn.h>

namespace platform {
namespace {

// Looks up one symbol and stores it cast to the pointer type F; a false return lets the && chain
// in Load stop at the first missing name.
template <typename F>
bool Find(void* library, const char* name, F* out) {
    *out = reinterpret_cast<F>(dlsym(library, name));
    return *out != nullptr;
}

const CurlLibrary* Load() {
    // The name of the library's ABI: the one that the package depends on.
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    // Static, so the returned pointer outlives Load; Curl calls Load once, so the table is filled
    // once.
    static CurlLibrary curl;
    const bool found = Find(library, "curl_global_init", &curl.global_init) &&
                       Find(library, "curl_easy_init", &curl.easy_init) &&
                       Find(library, "curl_easy_setopt", &curl.easy_setopt) &&
                       Find(library, "curl_easy_perform", &curl.easy_perform) &&
                       Find(library, "curl_easy_getinfo", &curl.easy_getinfo) &&
                       Find(library, "curl_easy_strerror", &curl.easy_strerror) &&
                       Find(library, "curl_easy_cleanup", &curl.easy_cleanup) &&
                       Find(library, "curl_slist_append", &curl.slist_append) &&
                       Find(library, "curl_slist_free_all", &curl.slist_free_all);
    // Because the && chain short-circuits, a missing symbol leaves the later fields null, and
    // global_init is never called.
    if (!found || curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return nullptr;  // stays loaded: a half-initialised library is not unloaded safely
    return &curl;
}

}  // namespace

const CurlLibrary* Curl() {
    static const CurlLibrary* const loaded = Load();  // thread-safe, once
    return loaded;
}

}  // namespace platform
