// The minizip functions the ZIP pack reader calls, forwarded to minizip once a pack
// opened has loaded it (see platform/win/load_on_use.h). Linked into velocore0 only.
#include <minizip/unzip.h>

#include "platform/win/load_on_use.h"

// Fixes the library name so that each use gives only the result type, the name, the parameters and
// the arguments. The last two come in their own parentheses, which keep their commas inside one
// macro argument. The arguments must repeat the parameter names in the same order.
#define VELO_MINIZIP_CALL(result, name, params, args) \
    VELO_FORWARD_ON_USE(VELO_MINIZIP_SONAME, result, name, params, args)

extern "C" {

// The names and signatures are those of unzip.h, so the pack reader calls them like the library's
// own. Another minizip function needs its own entry in this list to be forwarded.
VELO_MINIZIP_CALL(unzFile, unzOpen2_64, (const void* path, zlib_filefunc64_def* functions),
                  (path, functions))
VELO_MINIZIP_CALL(int, unzClose, (unzFile file), (file))
VELO_MINIZIP_CALL(int, unzGetGlobalInfo64, (unzFile file, unz_global_info64* info), (file, info))
VELO_MINIZIP_CALL(int, unzGoToFirstFile, (unzFile file), (file))
VELO_MINIZIP_CALL(int, unzGoToNextFile, (unzFile file), (file))
VELO_MINIZIP_CALL(int, unzGetCurrentFileInfo64,
                  (unzFile file, unz_file_info64* info, char* name, uLong nameSize, void* extra,
                   uLong extraSize, char* comment, uLong commentSize),
                  (file, info, name, nameSize, extra, extraSize, comment, commentSize))
VELO_MINIZIP_CALL(int, unzOpenCurrentFilePassword, (unzFile file, const char* password),
                  (file, password))
VELO_MINIZIP_CALL(int, unzReadCurrentFile, (unzFile file, voidp buffer, unsigned length),
                  (file, buffer, length))
VELO_MINIZIP_CALL(int, unzCloseCurrentFile, (unzFile file), (file))
VELO_MINIZIP_CALL(int, unzStringFileNameCompare,
                  (const char* name1, const char* name2, int caseSensitivity),
                  (name1, name2, caseSensitivity))

}  // extern "C"
