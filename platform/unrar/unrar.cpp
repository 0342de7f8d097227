// The archive calls over libarchive. libarchive reads the entries and their data;
// our own header walk (rar_headers) adds what it does not expose: attribute words,
// legacy names as stored, archive flags, the comment and where volumes continue.
#include "platform/unrar/unrar.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/unrar/rar_headers.h"
#include "platform/win/codepage.h"
#include "platform/win/load_on_use.h"

namespace {

constexpr size_t kBlock = 64 * 1024;
constexpr size_t kPasswordSize = 128;
// A caller that answers "try again" for ever still ends.
constexpr int kMaxVolumeAttempts = 100;

// libarchive gives no name for a non-ASCII entry unless LC_CTYPE is UTF-8. The
// locale is switched for the calling thread only, during each call, so the rest of
// the process keeps its own.
class Utf8Ctype {
  public:
    Utf8Ctype() {
        static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
        if (utf8) previous_ = uselocale(utf8);
    }
    ~Utf8Ctype() {
        if (previous_) uselocale(previous_);
    }
    Utf8Ctype(const Utf8Ctype&) = delete;
    Utf8Ctype& operator=(const Utf8Ctype&) = delete;

  private:
    locale_t previous_{};
};

class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Reset(-1); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void Reset(int fd) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

// Opens a regular file for reading; a FIFO, a device or a folder is refused without
// blocking.
int OpenRegular(const char* path) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Copies text into a fixed field, cut on a UTF-8 character boundary; the length copied.
size_t CopyText(char* field, size_t size, const std::string& text) {
    size_t n = win::Utf8PrefixLength(text, size - 1);
    memcpy(field, text.data(), n);
    field[n] = '\0';
    return n;
}

struct ArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

}  // namespace

struct RarArchive {
    UINT mode = RAR_OM_LIST;
    UNRARCALLBACK callback = nullptr;
    LPARAM userData = 0;
    bool encryptedHeaders = false;

    // The volume being read, and what our walk found in it.
    std::string volumePath;
    Fd volume;
    unrar::VolumeScan scan;
    bool gaveUpVolume = false;

    // Entries of every volume opened so far, in archive order, and whether
    // libarchive's entries still pair one to one with them.
    std::vector<unrar::ScannedEntry> entries;
    size_t nextEntry = 0;
    bool paired = true;

    // The entry whose header was read last.
    bool haveHeader = false;
    bool isDirectory = false;
    bool isEncrypted = false;
    const unrar::ScannedEntry* Current() const {
        return paired && nextEntry > 0 ? &entries[nextEntry - 1] : nullptr;
    }

    int failure = ERAR_SUCCESS;  // once headers can't be read, every later read says so
    std::string password;
    bool passwordAsked = false;
    bool passwordHanded = false;

    std::unique_ptr<archive, ArchiveFree> reader;
    std::vector<char> streamBlock = std::vector<char>(kBlock);
    std::vector<char> dataBlock = std::vector<char>(kBlock);

    ~RarArchive() { std::fill(password.begin(), password.end(), '\0'); }

    int Call(UINT msg, LPARAM p1, LPARAM p2) const {
        return callback ? callback(msg, userData, p1, p2) : -1;
    }

    // The password the caller gives, asked once per archive; empty for none.
    const std::string& Password() {
        if (!passwordAsked) {
            passwordAsked = true;
            char buf[kPasswordSize] = {};
            if (Call(UCM_NEEDPASSWORD, reinterpret_cast<LPARAM>(buf), sizeof buf) != -1) {
                password.assign(buf, strnlen(buf, sizeof buf));
            }
            std::fill(std::begin(buf), std::end(buf), '\0');
        }
        return password;
    }

    // Moves on to the volume after the current one: opened, or asked for through the
    // callback until it opens or the caller gives up.
    bool OpenNextVolume() {
        char name[RAR_VOLUME_NAME_SIZE];
        bool newNaming = scan.version == 5 || (scan.flags & ROADF_NEWNUMBERING);
        CopyText(name, sizeof name, unrar::NextVolumeName(volumePath, newNaming));
        for (int attempt = 0; attempt < kMaxVolumeAttempts; ++attempt) {
            int fd = OpenRegular(name);
            if (fd >= 0) {
                volume.Reset(fd);
                volumePath = name;
                scan = {};
                if (unrar::ScanVolume(fd, scan, entries) != unrar::ScanResult::kOk) break;
                auto p1 = reinterpret_cast<LPARAM>(name);
                if (Call(UCM_CHANGEVOLUME, p1, RAR_VOL_NOTIFY) == -1 && callback) break;
                return true;
            }
            if (Call(UCM_CHANGEVOLUME, reinterpret_cast<LPARAM>(name), RAR_VOL_ASK) == -1) break;
            name[sizeof name - 1] = '\0';
        }
        gaveUpVolume = true;
        return false;
    }

    int DataError() const { return gaveUpVolume ? ERAR_EOPEN : ERAR_BAD_DATA; }
};

namespace {

// libarchive's source: the volumes one after another, as one stream.
la_ssize_t ReadVolumes(archive* a, void* self, const void** buffer) {
    auto* r = static_cast<RarArchive*>(self);
    for (;;) {
        ssize_t n = read(r->volume.get(), r->streamBlock.data(), r->streamBlock.size());
        if (n > 0) {
            *buffer = r->streamBlock.data();
            return n;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            archive_set_error(a, errno, "read error");
            return -1;
        }
        if (!r->scan.moreVolumes || !r->OpenNextVolume()) return 0;
    }
}

// Skips within the current volume; libarchive reads its way across a volume's end.
la_int64_t SkipInVolume(archive*, void* self, la_int64_t request) {
    auto* r = static_cast<RarArchive*>(self);
    struct stat st {};
    off_t at = lseek(r->volume.get(), 0, SEEK_CUR);
    if (at < 0 || fstat(r->volume.get(), &st) != 0 || request <= 0) return 0;
    la_int64_t n = std::min<la_int64_t>(request, std::max<la_int64_t>(st.st_size - at, 0));
    return lseek(r->volume.get(), n, SEEK_CUR) < 0 ? 0 : n;
}

// libarchive asks until it gets none: the caller's password is offered once.
const char* OfferPassword(archive*, void* self) {
    auto* r = static_cast<RarArchive*>(self);
    if (r->passwordHanded || r->Password().empty()) return nullptr;
    r->passwordHanded = true;
    return r->password.c_str();
}

void StoreComment(RAROpenArchiveDataEx& d, const unrar::VolumeScan& scan) {
    if (!d.CmtBuf || d.CmtBufSize == 0 || !scan.hasComment) return;
    std::string text = win::ToUtf8(scan.comment);
    size_t n = CopyText(d.CmtBuf, d.CmtBufSize, text);
    d.CmtSize = static_cast<UINT>(n + 1);
    d.CmtState = n == text.size() ? 1 : ERAR_SMALL_BUF;
}

RARHANDLE Open(RAROpenArchiveDataEx& d) {
    auto r = std::make_unique<RarArchive>();
    r->mode = d.OpenMode;
    r->volumePath = d.ArcName;
    r->volume.Reset(OpenRegular(d.ArcName));
    if (r->volume.get() < 0) {
        d.OpenResult = ERAR_EOPEN;
        return nullptr;
    }
    switch (unrar::ScanVolume(r->volume.get(), r->scan, r->entries)) {
        case unrar::ScanResult::kNotRar:
            d.OpenResult = ERAR_BAD_ARCHIVE;
            return nullptr;
        case unrar::ScanResult::kBrokenMainHeader:
            d.OpenResult = ERAR_BAD_DATA;
            return nullptr;
        case unrar::ScanResult::kOk:
            break;
    }
    d.Flags = r->scan.flags;
    // libarchive finds a RAR 4 marker only at some places after a self-extractor's
    // program and a RAR 5 one nowhere but the start: it is handed the archive proper.
    if (lseek(r->volume.get(), static_cast<off_t>(r->scan.start), SEEK_SET) < 0) {
        d.OpenResult = ERAR_EREAD;
        return nullptr;
    }
    r->encryptedHeaders = r->scan.flags & ROADF_ENCHEADERS;
    StoreComment(d, r->scan);

    Utf8Ctype ctype;
    r->reader.reset(archive_read_new());
    archive* a = r->reader.get();
    if (!a) {
        d.OpenResult = ERAR_NO_MEMORY;
        return nullptr;
    }
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    // Names libarchive decodes itself (when the pairing with our walk is lost).
    archive_read_set_options(a, ("rar:hdrcharset=" + win::LegacyCodePage()).c_str());
    archive_read_set_passphrase_callback(a, r.get(), OfferPassword);
    if (archive_read_open2(a, r.get(), nullptr, ReadVolumes, SkipInVolume, nullptr) != ARCHIVE_OK) {
        d.OpenResult = ERAR_BAD_DATA;
        return nullptr;
    }
    return r.release();
}

// Reads the next header: its name (UTF-8, "/" between folders) and attribute word.
int ReadNextHeader(RarArchive* r, std::string& name, UINT& attributes) {
    if (!r) return ERAR_UNKNOWN;
    r->haveHeader = false;
    if (r->failure != ERAR_SUCCESS) return r->failure;
    if (r->encryptedHeaders) {
        // libarchive can't decrypt RAR headers: a password only changes the answer.
        r->failure = r->Password().empty() ? ERAR_MISSING_PASSWORD : ERAR_UNKNOWN_FORMAT;
        return r->failure;
    }
    Utf8Ctype ctype;
    archive_entry* entry = nullptr;
    int rc = archive_read_next_header(r->reader.get(), &entry);
    if (rc == ARCHIVE_EOF) {
        r->failure = ERAR_END_ARCHIVE;
        return r->failure;
    }
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) {
        r->failure = r->DataError();
        return r->failure;
    }
    bool directory = archive_entry_filetype(entry) == AE_IFDIR;
    // Pair the entry with the next one of our walk while kind and size agree.
    size_t k = r->nextEntry++;
    if (r->paired) {
        r->paired = k < r->entries.size() && r->entries[k].directory == directory &&
                    (!archive_entry_size_is_set(entry) ||
                     r->entries[k].unpackedSize == uint64_t(archive_entry_size(entry)));
    }
    const unrar::ScannedEntry* s = r->Current();
    if (s && s->legacyName) {
        // Decoded here rather than by libarchive, which turns every 0x5C byte into "/",
        // the second byte of some GBK characters among them.
        name = win::ToUtf8(s->name);
        if (s->windowsHost) std::replace(name.begin(), name.end(), '\\', '/');
    } else if (const char* utf8 = archive_entry_pathname_utf8(entry)) {
        name = utf8;
    } else if (const char* raw = archive_entry_pathname(entry)) {
        name = win::ToUtf8(raw);
    } else {
        name = s ? win::ToUtf8(s->name) : std::string();
    }
    // Without our walk the attribute word is unknown: it is derived from the kind.
    attributes = s ? s->attributes : directory ? RAR_ATTR_DIRECTORY : RAR_ATTR_ARCHIVE;
    r->isDirectory = directory;
    r->isEncrypted = (s && s->encrypted) || archive_entry_is_data_encrypted(entry);
    r->haveHeader = true;
    return ERAR_SUCCESS;
}

template <typename Header>
int ReadHeaderInto(RARHANDLE r, Header* header) {
    if (!header) return ERAR_UNKNOWN;
    std::string name;
    UINT attributes = 0;
    int rc = ReadNextHeader(r, name, attributes);
    if (rc != ERAR_SUCCESS) return rc;
    CopyText(header->FileName, sizeof header->FileName, name);
    header->FileAttr = attributes;
    header->CmtSize = 0;
    header->CmtState = 0;
    return ERAR_SUCCESS;
}

// Unpacks the current entry, handing its bytes to the callback.
int TestEntry(RarArchive* r) {
    if (r->isEncrypted) {
        // libarchive can't decrypt RAR data (and would hand out a stored entry's
        // encrypted bytes as they are).
        return r->Password().empty() ? ERAR_MISSING_PASSWORD : ERAR_UNKNOWN_FORMAT;
    }
    size_t index = r->nextEntry - 1;
    bool paired = r->paired;
    uLong crc = crc32(0, nullptr, 0);
    uint64_t total = 0;
    for (;;) {
        la_ssize_t n = archive_read_data(r->reader.get(), r->dataBlock.data(), r->dataBlock.size());
        if (n == 0) break;
        if (n < 0) return r->DataError();
        total += static_cast<uint64_t>(n);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(r->dataBlock.data()), static_cast<uInt>(n));
        auto p1 = reinterpret_cast<LPARAM>(r->dataBlock.data());
        if (r->callback && r->Call(UCM_PROCESSDATA, p1, n) == -1) return ERAR_UNKNOWN;
    }
    // libarchive ends a split entry quietly where a volume is missing.
    if (r->gaveUpVolume) return ERAR_EOPEN;
    // It does not check a stored RAR 4 entry's CRC either. A split entry's CRC is known
    // once its last part was read, so it is looked up now.
    const unrar::ScannedEntry* s = paired ? &r->entries[index] : nullptr;
    if (s && (s->splitAfter || s->unpackedSize != total || (s->hasCrc && s->crc != crc))) {
        return ERAR_BAD_DATA;
    }
    return ERAR_SUCCESS;
}

}  // namespace

RARHANDLE RAROpenArchiveEx(RAROpenArchiveDataEx* data) {
    if (!data) return nullptr;
    data->OpenResult = ERAR_SUCCESS;
    data->CmtSize = 0;
    data->CmtState = 0;
    data->Flags = 0;
    // libarchive and zlib are loaded by the first archive opened; without them no
    // archive can be opened.
    if (!data->ArcName || !win::LoadOnUse(VELO_ZLIB_SONAME) ||
        !win::LoadOnUse(VELO_ARCHIVE_SONAME)) {
        data->OpenResult = ERAR_EOPEN;
        return nullptr;
    }
    try {
        return Open(*data);
    } catch (const std::bad_alloc&) {
        data->OpenResult = ERAR_NO_MEMORY;
        return nullptr;
    }
}

void RARSetCallback(RARHANDLE archive, UNRARCALLBACK callback, LPARAM userData) {
    if (!archive) return;
    archive->callback = callback;
    archive->userData = userData;
}

int RARReadHeaderEx(RARHANDLE archive, RARHeaderDataEx* header) {
    return ReadHeaderInto(archive, header);
}

int RARReadHeader(RARHANDLE archive, RARHeaderData* header) {
    return ReadHeaderInto(archive, header);
}

int RARProcessFile(RARHANDLE archive, int operation, char*, char*) {
    if (!archive || !archive->haveHeader) return ERAR_UNKNOWN;
    archive->haveHeader = false;
    // RAR 5 folders fail a data read; they have no data to skip either.
    if (archive->isDirectory) return ERAR_SUCCESS;
    Utf8Ctype ctype;
    if (operation == RAR_SKIP || archive->mode == RAR_OM_LIST) {
        // Skipping may cross into the next volume, as unpacking does.
        return archive_read_data_skip(archive->reader.get()) == ARCHIVE_OK ? ERAR_SUCCESS
                                                                           : archive->DataError();
    }
    if (operation != RAR_TEST) return ERAR_ECREATE;
    return TestEntry(archive);
}

int RARCloseArchive(RARHANDLE archive) {
    if (!archive) return ERAR_ECLOSE;
    std::unique_ptr<RarArchive> owned(archive);
    return ERAR_SUCCESS;
}
