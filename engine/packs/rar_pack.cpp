/*
 * Lists a RAR pack's entries and unpacks one of them into memory. Both jobs get the archive from
 * Open, register RarCallback and walk the headers in a loop where RARReadHeaderEx and
 * RARProcessFile take turns, since a header must be processed, even if only skipped, before the
 * next can be read. A read points the callback at a RarSink, which receives the entry's bytes
 * during RARProcessFile. Failures become diagnostic lines, while the return value separates a pack
 * that didn't open from an entry that gave nothing.
 */
#include "engine/packs/rar_pack.h"

#include <strings.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "engine/packs/pack_support.h"
#include "platform/unrar/unrar.h"
#include "platform/win/prompt_input.h"

namespace packs {
namespace {

// The archive comment's room, as the library's interface sizes it.
constexpr UINT kCommentBufferSize = 0x4000;
// A new volume name typed at the prompt.
constexpr size_t kVolumeNameInput = 260;
// The user data of a test: where the bytes go.
constexpr int kModeBuffer = 2;

// Reached through the callback's user data, so it must outlive the RARProcessFile calls of a read;
// tooLarge tells the cap's refusal from other failures once the library has returned its error.
struct RarSink {
    ByteBuffer* buffer;
    int mode;
    bool tooLarge = false;
};

struct RarCloser {
    void operator()(RarArchive* archive) const { RARCloseArchive(archive); }
};
using RarPack = std::unique_ptr<RarArchive, RarCloser>;

void ReportOpenError(UINT code, const char* path) {
    switch (code) {
        case ERAR_NO_MEMORY:
            Report("Not enough memory");
            break;
        case ERAR_BAD_DATA:
            Report("%s: archive header broken", path);
            break;
        case ERAR_BAD_ARCHIVE:
            Report("%s is not RAR archive", path);
            break;
        case ERAR_EOPEN:
            Report("Cannot open %s", path);
            break;
        case ERAR_UNKNOWN:
            Report("Unknown error");
            break;
        default:
            break;
    }
}

void ReportProcessError(int code) {
    static const char* const kLines[] = {
        "CRC error",         "Bad volume",        "Unknown archive format",
        "Volume open error", "File create error", "File close error",
        "Read error",        "Write error"};
    // The table runs parallel to the library's consecutive codes: ERAR_BAD_DATA takes index 0,
    // ERAR_BAD_ARCHIVE index 1, ERAR_EWRITE index 7. Codes outside the range, except ERAR_UNKNOWN,
    // print nothing.
    if (code >= ERAR_BAD_DATA && code <= ERAR_EWRITE) Report("%s", kLines[code - ERAR_BAD_DATA]);
    if (code == ERAR_UNKNOWN) Report("Unknown error");
}

// On success data still points into comment and path, so both must stay alive and unchanged while
// data is read. On failure the handle, if there is one, is closed by pack on return.
RarPack Open(const std::string& path, UINT mode, std::vector<char>& comment,
             RAROpenArchiveDataEx& data) {
    comment.assign(kCommentBufferSize, '\0');
    data = {};
    data.ArcName = path.c_str();
    data.OpenMode = mode;
    data.CmtBuf = comment.data();
    data.CmtBufSize = kCommentBufferSize;
    RarPack pack(RAROpenArchiveEx(&data));
    if (!pack || data.OpenResult != ERAR_SUCCESS) {
        ReportOpenError(data.OpenResult, path.c_str());
        return nullptr;
    }
    return pack;
}

void ReportArchive(const std::string& path, const RAROpenArchiveDataEx& data) {
    static const char* const kFlags[] = {"Volume:\t\t", "Comment:\t",      "Locked:\t\t",
                                         "Solid:\t\t",  "New naming:\t",   "Authenticity:\t",
                                         "Recovery:\t", "Encr.headers:\t", "First volume:\t"};
    Report("Archive %s", path.c_str());
    for (size_t bit = 0; bit < std::size(kFlags); ++bit) {
        // Bit k of Flags belongs to line k of the table: 0x0009 answers yes for Volume and Solid,
        // 0x0100 for First volume, the ninth line.
        bool set = data.Flags & (1u << bit);
        const char* no = bit + 1 == std::size(kFlags) ? "no or older than 3.0" : "no";
        Report("%s%s", kFlags[bit], set ? "yes" : no);
    }
    Report("---------------------------");
    if (data.CmtState == 1) Report("Comment:\n%s", data.CmtBuf);
}

// Returns 0 to let the library try the volume in name, which R rewrites in place, or -1 to give
// up. A missing answer must end in -1, otherwise the library would ask for the same volume again
// and again.
int AskForVolume(char* name) {
    std::string question = std::string("\n\nVolume ") + name +
                           " is required\nPossible options:\n\nEnter - try again"
                           "\n'R'   - specify a new volume name\n'Q'   - quit\nEnter your choice: ";
    std::optional<std::string> answer = win::AskOnTerminal(question, kVolumeNameInput);
    if (!answer) {
        Report("Volume %s is required; no terminal to ask", name);
        return -1;
    }
    char choice = answer->empty() ? '\n' : (*answer)[0];
    if (choice == 'Q' || choice == 'q') return -1;
    if (choice == 'R' || choice == 'r') {
        std::optional<std::string> newName =
            win::AskOnTerminal("\nEnter new name: ", kVolumeNameInput);
        if (!newName) return -1;
        size_t n = std::min<size_t>(newName->size(), RAR_VOLUME_NAME_SIZE - 1);
        memcpy(name, newName->data(), n);
        name[n] = '\0';
    }
    return 0;
}

}  // namespace

int WINAPI RarCallback(UINT event, LPARAM userData, LPARAM p1, LPARAM p2) {
    switch (event) {
        case UCM_CHANGEVOLUME: {
            auto* name = reinterpret_cast<char*>(p1);
            if (p2 == RAR_VOL_NOTIFY) {
                Report("  ... volume %s", name);
                return 0;
            }
            return AskForVolume(name);
        }
        case UCM_PROCESSDATA: {
            auto* sink = reinterpret_cast<RarSink*>(userData);
            if (!sink || sink->mode != kModeBuffer || !sink->buffer) return 0;
            // Checked before the append, so the buffer doesn't grow past the cap: with 4,194,000
            // bytes held, 304 more reach exactly 4,194,304 and are accepted, 305 are refused.
            if (static_cast<size_t>(sink->buffer->Size()) + static_cast<size_t>(p2) >
                kMaxEntryBytes) {
                sink->tooLarge = true;
                return -1;
            }
            return sink->buffer->Append(reinterpret_cast<const void*>(p1), static_cast<int>(p2)) < 0
                       ? -1
                       : 0;
        }
        case UCM_NEEDPASSWORD: {
            // p2 is the size of the library's buffer including the NUL; zero would wrap p2 - 1 to
            // a huge limit.
            if (p2 <= 0) return -1;
            std::optional<std::string> password =
                win::AskOnTerminal("\nPassword required: ", static_cast<size_t>(p2) - 1);
            if (!password) return -1;
            memcpy(reinterpret_cast<char*>(p1), password->c_str(), password->size() + 1);
            return 0;
        }
        default:
            return 0;
    }
}

int ListRarPack(const std::string& path, const std::function<bool(std::string_view)>& keep) {
    std::vector<char> comment;
    RAROpenArchiveDataEx data;
    RarPack pack = Open(path, RAR_OM_LIST, comment, data);
    if (!pack) return -1;
    ReportArchive(path, data);
    RARSetCallback(pack.get(), RarCallback, 0);
    Report("File                       Size");
    Report("-------------------------------");
    int kept = 0;
    RARHeaderDataEx header{};
    int rc;
    while ((rc = RARReadHeaderEx(pack.get(), &header)) == ERAR_SUCCESS) {
        if (header.FileAttr & RAR_ATTR_ARCHIVE) {
            ++kept;
            // The name is a temporary that dies after this call, so keep must copy what it wants
            // to hold on to. The entry at which keep stops is already counted.
            if (!keep(EntryNameUtf8(header.FileName))) break;
        }
        int result = RARProcessFile(pack.get(), RAR_SKIP, nullptr, nullptr);
        if (result != ERAR_SUCCESS) {
            ReportProcessError(result);
            break;
        }
    }
    // A break leaves rc at ERAR_SUCCESS, so this line speaks only of a header that couldn't be
    // read.
    if (rc == ERAR_BAD_DATA) Report("File header broken");
    return kept;
}

// True says only that the pack opened: a name not found also ends here with out empty. The first
// matching entry wins, because the loop stops there whether or not its test succeeds.
bool ReadRarEntry(const std::string& path, const std::string& name, ByteBuffer& out) {
    out.SetLength(0);
    std::vector<char> comment;
    RAROpenArchiveDataEx data;
    RarPack pack = Open(path, RAR_OM_EXTRACT, comment, data);
    if (!pack) return false;
    RarSink sink{&out, kModeBuffer};
    RARSetCallback(pack.get(), RarCallback, reinterpret_cast<LPARAM>(&sink));
    // The long header form, so that every name the listing kept can be found again.
    RARHeaderDataEx header{};
    int rc;
    while ((rc = RARReadHeaderEx(pack.get(), &header)) == ERAR_SUCCESS) {
        Report("Printing %-45s", header.FileName);
        // Names are decoded the same way as in the listing, so a name handed out there matches
        // here; entries without the archive attribute are passed over in both.
        if ((header.FileAttr & RAR_ATTR_ARCHIVE) &&
            strcasecmp(EntryNameUtf8(header.FileName).c_str(), name.c_str()) == 0) {
            int result = RARProcessFile(pack.get(), RAR_TEST, nullptr, nullptr);
            if (result == ERAR_SUCCESS) {
                Report(" Ok");
            } else {
                if (sink.tooLarge) Report("%s is too large for a lyric", name.c_str());
                ReportProcessError(result);
                // Part of an entry is no lyric.
                out.SetLength(0);
            }
            break;
        }
        int result = RARProcessFile(pack.get(), RAR_SKIP, nullptr, nullptr);
        if (result != ERAR_SUCCESS) {
            ReportProcessError(result);
            break;
        }
    }
    if (rc == ERAR_BAD_DATA) Report("File header broken");
    return true;
}

}  // namespace packs
