// The libarchive and zlib functions the archive calls use, forwarded to the libraries
// once an archive opened has loaded them (see platform/win/load_on_use.h). Linked into
// the engine only.
#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <cstdarg>
#include <cstdio>

#include "platform/win/load_on_use.h"

// Ties the forwarders below to libarchive's library name. The args list must repeat the parameter
// names in the order of params, because it is what gets passed on; archive.h is included above, so
// a signature that departs from its declaration fails to compile.
#define VELO_ARCHIVE_CALL(result, name, params, args) \
    VELO_FORWARD_ON_USE(VELO_ARCHIVE_SONAME, result, name, params, args)

extern "C" {

VELO_ARCHIVE_CALL(archive*, archive_read_new, (void), ())
VELO_ARCHIVE_CALL(int, archive_read_free, (archive * a), (a))
VELO_ARCHIVE_CALL(int, archive_read_support_format_rar, (archive * a), (a))
VELO_ARCHIVE_CALL(int, archive_read_support_format_rar5, (archive * a), (a))
VELO_ARCHIVE_CALL(int, archive_read_set_options, (archive * a, const char* options), (a, options))
VELO_ARCHIVE_CALL(int, archive_read_set_passphrase_callback,
                  (archive * a, void* data, archive_passphrase_callback* callback),
                  (a, data, callback))
VELO_ARCHIVE_CALL(int, archive_read_open2,
                  (archive * a, void* data, archive_open_callback* open,
                   archive_read_callback* read, archive_skip_callback* skip,
                   archive_close_callback* close),
                  (a, data, open, read, skip, close))
VELO_ARCHIVE_CALL(int, archive_read_next_header, (archive * a, archive_entry** entry), (a, entry))
VELO_ARCHIVE_CALL(la_ssize_t, archive_read_data, (archive * a, void* buffer, size_t size),
                  (a, buffer, size))
VELO_ARCHIVE_CALL(int, archive_read_data_skip, (archive * a), (a))
VELO_ARCHIVE_CALL(__LA_MODE_T, archive_entry_filetype, (archive_entry * e), (e))
VELO_ARCHIVE_CALL(int, archive_entry_is_data_encrypted, (archive_entry * e), (e))
VELO_ARCHIVE_CALL(const char*, archive_entry_pathname, (archive_entry * e), (e))
VELO_ARCHIVE_CALL(const char*, archive_entry_pathname_utf8, (archive_entry * e), (e))
VELO_ARCHIVE_CALL(la_int64_t, archive_entry_size, (archive_entry * e), (e))
VELO_ARCHIVE_CALL(int, archive_entry_size_is_set, (archive_entry * e), (e))

// Formatted here, so that the library gets no arguments it would have to take on trust.
void archive_set_error(archive* a, int error, const char* format, ...) {
    using SetError = void (*)(archive*, int, const char*, ...);
    // Looked up on the first call and then kept, since a function-local static is initialised once
    // even when several threads arrive together. The cast keeps the variadic type, because a
    // variadic function has to be called through one.
    static const auto call =
        reinterpret_cast<SetError>(win::FunctionOnUse(VELO_ARCHIVE_SONAME, "archive_set_error"));
    // A message of more than 511 characters is cut; vsnprintf still ends it with a zero.
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The finished text goes in as an argument and not as the format: a message holding "100%"
    // would otherwise be parsed for conversions a second time.
    call(a, error, "%s", text);
}

// Comes from zlib and not from libarchive, so it names its own library instead of using the macro
// above.
VELO_FORWARD_ON_USE(VELO_ZLIB_SONAME, uLong, crc32, (uLong crc, const Bytef* buf, uInt len),
                    (crc, buf, len))

}  // extern "C"
