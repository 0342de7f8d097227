#include "engine/online/auto_fetch.h"

// No service is set up yet: each finds nothing.
int AutoFetchXmlService(char*, size_t, const char*, const char*, ByteBuffer&) {
    return 0;
}

int AutoFetchQueryService(char*, size_t, const char*, const char*, ByteBuffer&) {
    return 0;
}

int AutoFetchLrclib(char*, size_t, const char*, const char*, ByteBuffer&) {
    return 0;
}
