#include "engine/online/auto_fetch.h"

// Not set up yet: finds nothing.
int AutoFetchXmlService(char*, size_t, const char*, const char*, ByteBuffer&) {
    return 0;
}
