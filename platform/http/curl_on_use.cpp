// The libcurl functions the HTTP client calls, forwarded to libcurl once a request has
// loaded it (see platform/win/load_on_use.h). Linked into the engine only.
#include <curl/curl.h>

#include <cstdarg>

#include "platform/win/load_on_use.h"

extern "C" {

// Each entry defines a function under libcurl's own name and signature, so callers compile against
// curl.h unchanged. The last two arguments are the parameter list and the same names as passed on.
// That form needs a fixed list, so the two variadic functions are written out by hand below.
VELO_FORWARD_ON_USE(VELO_CURL_SONAME, CURLcode, curl_global_init, (long flags), (flags))
VELO_FORWARD_ON_USE(VELO_CURL_SONAME, CURL*, curl_easy_init, (void), ())
VELO_FORWARD_ON_USE(VELO_CURL_SONAME, void, curl_easy_cleanup, (CURL * curl), (curl))
VELO_FORWARD_ON_USE(VELO_CURL_SONAME, CURLcode, curl_easy_perform, (CURL * curl), (curl))
VELO_FORWARD_ON_USE(VELO_CURL_SONAME, const char*, curl_easy_strerror, (CURLcode code), (code))
VELO_FORWARD_ON_USE(VELO_CURL_SONAME, void, curl_free, (void* p), (p))
VELO_FORWARD_ON_USE(VELO_CURL_SONAME, curl_slist*, curl_slist_append,
                    (curl_slist * list, const char* data), (list, data))
VELO_FORWARD_ON_USE(VELO_CURL_SONAME, void, curl_slist_free_all, (curl_slist * list), (list))
VELO_FORWARD_ON_USE(VELO_CURL_SONAME, CURLU*, curl_url, (void), ())
VELO_FORWARD_ON_USE(VELO_CURL_SONAME, void, curl_url_cleanup, (CURLU * url), (url))
VELO_FORWARD_ON_USE(VELO_CURL_SONAME, CURLUcode, curl_url_get,
                    (CURLU * url, CURLUPart what, char** part, unsigned int flags),
                    (url, what, part, flags))
VELO_FORWARD_ON_USE(VELO_CURL_SONAME, CURLUcode, curl_url_set,
                    (CURLU * url, CURLUPart what, const char* part, unsigned int flags),
                    (url, what, part, flags))

// The option's number says the type of its one argument, as libcurl reads it.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    using SetOption = CURLcode (*)(CURL*, CURLoption, ...);
    // Static, so the lookup happens on the first call and later calls reuse the pointer.
    static const auto call =
        reinterpret_cast<SetOption>(win::FunctionOnUse(VELO_CURL_SONAME, "curl_easy_setopt"));
    va_list args;
    va_start(args, option);
    CURLcode code;
    // Option numbers come in bands of 10000 by argument type, and testing upwards means each
    // branch needs only its upper bound. CURLOPT_TIMEOUT_MS (155) is read as long, CURLOPT_URL
    // (10002) as a pointer and CURLOPT_MAXFILESIZE_LARGE (30117) as curl_off_t. va_arg must name
    // the type the caller passed, which is why callers write 1L or cast to long.
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        code = call(curl, option, va_arg(args, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        code = call(curl, option, va_arg(args, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        code = call(curl, option, va_arg(args, void (*)()));
    } else if (option < CURLOPTTYPE_BLOB) {
        code = call(curl, option, va_arg(args, curl_off_t));
    } else {
        code = call(curl, option, va_arg(args, void*));
    }
    va_end(args);
    return code;
}

// Every answer is written through a pointer.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    using GetInfo = CURLcode (*)(CURL*, CURLINFO, ...);
    static const auto call =
        reinterpret_cast<GetInfo>(win::FunctionOnUse(VELO_CURL_SONAME, "curl_easy_getinfo"));
    va_list args;
    va_start(args, info);
    // One read serves every info value, so no branching on the number is needed here; libcurl
    // picks the pointed-to type from info itself.
    void* out = va_arg(args, void*);
    va_end(args);
    return call(curl, info, out);
}

}  // extern "C"
