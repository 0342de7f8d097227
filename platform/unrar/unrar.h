// The UnRAR-shaped archive calls the pack reader uses, over libarchive: open a RAR 4
// or RAR 5 archive (also a multi-volume set or a self-extracting one), walk its
// headers in archive order, skip or test each entry; tested bytes reach the caller's
// callback, which also answers the change-volume and password events.
// Only the fields and constants the pack reader relies on are declared.
#pragma once

#include "platform/win/types.h"

// Open modes.
enum : UINT { RAR_OM_LIST = 0, RAR_OM_EXTRACT = 1 };

// Operations of RARProcessFile. Nothing is ever written to disk: RAR_EXTRACT fails
// with ERAR_ECREATE.
enum : int { RAR_SKIP = 0, RAR_TEST = 1, RAR_EXTRACT = 2 };

// Results.
enum : int {
    ERAR_SUCCESS = 0,
    ERAR_END_ARCHIVE = 10,
    ERAR_NO_MEMORY = 11,
    ERAR_BAD_DATA = 12,        // a broken header, a CRC error, truncated data
    ERAR_BAD_ARCHIVE = 13,     // not a RAR archive
    ERAR_UNKNOWN_FORMAT = 14,  // also: encrypted data, which this layer can't decrypt
    ERAR_EOPEN = 15,           // the archive, or a volume the caller gave up on, can't be opened
    ERAR_ECREATE = 16,
    ERAR_ECLOSE = 17,
    ERAR_EREAD = 18,
    ERAR_EWRITE = 19,
    ERAR_SMALL_BUF = 20,  // CmtState: the comment was cut to fit CmtBuf
    ERAR_UNKNOWN = 21,    // also: the callback answered -1 to a process-data event
    ERAR_MISSING_PASSWORD = 22,
};

// Callback events. UCM_CHANGEVOLUME: p1 is a char buffer of RAR_VOLUME_NAME_SIZE bytes
// holding the volume's name (an answer to RAR_VOL_ASK may write a new one), p2 is
// RAR_VOL_ASK (the volume is missing; -1 gives up, 0 tries again) or RAR_VOL_NOTIFY
// (it was opened). UCM_PROCESSDATA: p1 points to p2 unpacked bytes; -1 stops the entry.
// UCM_NEEDPASSWORD: p1 is a char buffer of p2 bytes for the password; -1 gives none.
enum : UINT { UCM_CHANGEVOLUME = 0, UCM_PROCESSDATA = 1, UCM_NEEDPASSWORD = 2 };
enum : int { RAR_VOL_ASK = 0, RAR_VOL_NOTIFY = 1 };
enum : int { RAR_VOLUME_NAME_SIZE = 1024 };

// RAROpenArchiveDataEx::Flags.
enum : UINT {
    ROADF_VOLUME = 0x0001,
    ROADF_COMMENT = 0x0002,
    ROADF_LOCK = 0x0004,
    ROADF_SOLID = 0x0008,
    ROADF_NEWNUMBERING = 0x0010,
    ROADF_SIGNED = 0x0020,
    ROADF_RECOVERY = 0x0040,
    ROADF_ENCHEADERS = 0x0080,
    ROADF_FIRSTVOLUME = 0x0100,
};

// The archive attribute bit of FileAttr (Windows attribute words; folders carry 0x10).
enum : UINT { RAR_ATTR_DIRECTORY = 0x10, RAR_ATTR_ARCHIVE = 0x20 };

struct RAROpenArchiveDataEx {
    const char* ArcName;
    UINT OpenMode;
    UINT OpenResult;  // out: ERAR_SUCCESS or the error
    char* CmtBuf;     // in: room for the archive comment (may be null)
    UINT CmtBufSize;
    UINT CmtSize;   // out: comment bytes stored, with the terminating zero
    UINT CmtState;  // out: 0 none, 1 read, ERAR_SMALL_BUF cut
    UINT Flags;     // out: ROADF_*
};

// FileName is UTF-8 with "/" between folders, cut on a character boundary to fit.
// FileAttr is the attribute word as the archive stores it (a Unix mode for entries
// archived on Unix). Entry comments don't exist in RAR 3 and later: CmtState is 0.
struct RARHeaderDataEx {
    char FileName[1024];
    UINT FileAttr;
    char* CmtBuf;
    UINT CmtBufSize;
    UINT CmtSize;
    UINT CmtState;
};

struct RARHeaderData {
    char FileName[260];
    UINT FileAttr;
    char* CmtBuf;
    UINT CmtBufSize;
    UINT CmtSize;
    UINT CmtState;
};

typedef struct RarArchive* RARHANDLE;
typedef int(WINAPI* UNRARCALLBACK)(UINT msg, LPARAM userData, LPARAM p1, LPARAM p2);

// Null on failure, with data->OpenResult saying why.
RARHANDLE RAROpenArchiveEx(RAROpenArchiveDataEx* data);
void RARSetCallback(RARHANDLE archive, UNRARCALLBACK callback, LPARAM userData);
// ERAR_SUCCESS while there is a next entry, ERAR_END_ARCHIVE after the last.
int RARReadHeaderEx(RARHANDLE archive, RARHeaderDataEx* header);
int RARReadHeader(RARHANDLE archive, RARHeaderData* header);
// destPath and destName are ignored: nothing is written to disk.
int RARProcessFile(RARHANDLE archive, int operation, char* destPath, char* destName);
int RARCloseArchive(RARHANDLE archive);
