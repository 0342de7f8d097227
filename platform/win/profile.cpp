/*
 * Reads and edits INI files through an in-memory document that keeps each line's text and ending,
 * so untouched lines are written back byte for byte. Parsing groups lines into section blocks with
 * an index of keys, changes are applied to that model, and the model is joined into text again. A
 * ProfileFile loads its document on the first read and queues every accepted change; saving
 * replays the queue on a fresh copy of the file under a process mutex and a folder lock. The free
 * functions at the end open a new ProfileFile for each call, so they share no cached state.
 */
#include "platform/win/profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/win/ascii_case.h"
#include "platform/win/codepage.h"
#include "platform/win/diagnostics.h"
#include "platform/win/file_stamp.h"
#include "platform/win/files.h"
#include "platform/win/folder_lock.h"

namespace win {

namespace {

// Larger files are not settings files; refusing them keeps a rewrite from losing data.
constexpr size_t kMaxProfileBytes = 16u << 20;

// Read-modify-write of one file must not interleave between threads of the process.
std::mutex& ProfileMutex() {
    static std::mutex mutex;
    return mutex;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

enum class LineKind { Blank, Comment, Section, Key };

// The views point into the text given to Classify and are valid only as long as that text is
// neither changed nor moved.
struct ParsedLine {
    LineKind kind;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // trimmed; only for a key line with "="
    bool hasValue;
};

// The first character that isn't blank decides the kind, so an "=" inside a comment or a header
// has no meaning. " Volume = 80 " is a key line with name "Volume" and value "80".
ParsedLine Classify(std::string_view text) {
    std::string_view t = Trim(text);
    if (t.empty()) return {LineKind::Blank, {}, {}, false};
    if (t.front() == ';') return {LineKind::Comment, {}, {}, false};
    if (t.front() == '[') {
        std::string_view inner = t.substr(1);
        // A header without its closing bracket is accepted, so "[Main" names the section Main;
        // text after the bracket is ignored.
        if (auto close = inner.find(']'); close != std::string_view::npos) {
            inner = inner.substr(0, close);
        }
        return {LineKind::Section, Trim(inner), {}, false};
    }
    auto eq = t.find('=');
    // A line without "=" still counts as a key: it is listed and can be given a value, but reading
    // it yields the caller's default.
    if (eq == std::string_view::npos) return {LineKind::Key, t, {}, false};
    return {LineKind::Key, Trim(t.substr(0, eq)), Trim(t.substr(eq + 1)), true};
}

// Names as they are matched: ASCII letters folded.
std::string FoldKey(std::string_view name) {
    return AsciiFolded(name);
}

// Older files spell section names in the legacy code page.
std::string FoldSection(std::string_view name) {
    return FoldKey(ToUtf8(name));
}

}  // namespace

namespace profile_detail {

struct Line {
    std::string text;    // without its line ending
    std::string ending;  // "\n", "\r\n" or "" for a last line without one
    LineKind kind = LineKind::Blank;
    // Lines are flagged rather than erased, since the key index of the block holds positions in
    // its body.
    bool removed = false;
};

// A section's header and the lines up to the next header; the lines before the first
// header form a block of no section.
struct Block {
    bool hasHeader = false;
    // Flagged rather than erased for the same reason: the section index holds positions in the
    // block list.
    bool removed = false;
    std::string name;  // decoded, as listed
    Line header;
    std::vector<Line> body;
    std::unordered_map<std::string, size_t> keys;  // folded key: its first live line
};

// Section and key arrive trimmed and checked by ProfileFile::Set. With neither key nor value the
// section goes, with a key alone that key goes, and with both the key is set.
struct Change {
    std::string section;
    std::optional<std::string> key;    // none: the whole section
    std::optional<std::string> value;  // none: delete
};

struct Document {
    std::vector<Block> blocks;
    // Blocks are only ever appended, so each list is in file order and its front is the section's
    // first appearance.
    std::unordered_map<std::string, std::vector<size_t>> sections;  // folded name: its blocks
    std::string newline = "\n";  // the ending the file already uses, for added lines

    static Document Parse(std::string_view bytes) {
        Document doc;
        bool endingKnown = false;
        for (size_t pos = 0; pos < bytes.size();) {
            size_t nl = bytes.find('\n', pos);
            Line line;
            if (nl == std::string_view::npos) {
                line.text = bytes.substr(pos);
                pos = bytes.size();
            } else {
                // For "a=1\r\n" nl is 4 and end is 3, giving the text "a=1" and the ending "\r\n".
                // The test nl > pos keeps an empty line from looking at a byte before its own
                // start.
                size_t end = (nl > pos && bytes[nl - 1] == '\r') ? nl - 1 : nl;
                line.text = bytes.substr(pos, end - pos);
                line.ending = bytes.substr(end, nl + 1 - end);
                pos = nl + 1;
                // The first line ending found decides what added lines get; other lines keep their
                // own, even in a file of mixed endings.
                if (!endingKnown) {
                    doc.newline = line.ending;
                    endingKnown = true;
                }
            }
            ParsedLine p = Classify(line.text);
            line.kind = p.kind;
            if (p.kind == LineKind::Section) {
                std::string name = ToUtf8(p.name);  // before the line moves: p views its text
                doc.AddBlock(std::move(name), std::move(line));
                continue;
            }
            if (doc.blocks.empty()) doc.blocks.emplace_back();
            Block& block = doc.blocks.back();
            // Keys ahead of the first header stay in the text but are not indexed, so no lookup
            // finds them.
            if (block.hasHeader && p.kind == LineKind::Key) {
                // Runs before the push, when the body size is the position this line is about to
                // take. try_emplace leaves an earlier entry alone, so the first of several equal
                // keys wins.
                block.keys.try_emplace(FoldKey(p.name), block.body.size());
            }
            block.body.push_back(std::move(line));
        }
        return doc;
    }

    // The name must already be decoded, as only letter case is folded here. The returned reference
    // holds until another block is added.
    Block& AddBlock(std::string name, Line header) {
        Block& block = blocks.emplace_back();
        block.hasHeader = true;
        block.name = std::move(name);
        block.header = std::move(header);
        sections[FoldKey(block.name)].push_back(blocks.size() - 1);
        return block;
    }

    const std::vector<size_t>* Section(std::string_view name) const {
        auto it = sections.find(FoldSection(Trim(name)));
        return it == sections.end() ? nullptr : &it->second;
    }

    // The first line of key in section, in file order.
    const Line* Find(std::string_view section, std::string_view key) const {
        const std::vector<size_t>* found = Section(section);
        if (!found) return nullptr;
        std::string folded = FoldKey(Trim(key));
        // A section split over several blocks is searched block by block, so a key missing from
        // the first can still be found in a later one.
        for (size_t b : *found) {
            const Block& block = blocks[b];
            if (auto it = block.keys.find(folded); it != block.keys.end()) {
                return &block.body[it->second];
            }
        }
        return nullptr;
    }

    // Whether the change altered anything.
    bool Apply(const Change& change) {
        auto found = sections.find(FoldSection(change.section));
        if (!change.key) {
            if (found == sections.end()) return false;
            for (size_t b : found->second) blocks[b].removed = true;
            // With the index entry gone, a later change that sets a key in this section starts a
            // new block at the end of the file.
            sections.erase(found);
            return true;
        }
        std::string key = FoldKey(*change.key);
        if (!change.value) {
            if (found == sections.end()) return false;
            bool changed = false;
            for (size_t b : found->second) {
                Block& block = blocks[b];
                if (block.keys.erase(key) == 0) continue;  // the index holds every key present
                // Every duplicate of the key is removed, not just the indexed one; otherwise the
                // next line of that name would take its place when the file is read again.
                for (Line& line : block.body) {
                    if (!line.removed && line.kind == LineKind::Key &&
                        FoldKey(Classify(line.text).name) == key) {
                        line.removed = true;
                    }
                }
                changed = true;
            }
            return changed;
        }
        const std::string& value = *change.value;
        if (found != sections.end()) {
            for (size_t b : found->second) {
                Block& block = blocks[b];
                if (auto it = block.keys.find(key); it != block.keys.end()) {
                    Line& line = block.body[it->second];
                    // The new text is complete before the assignment, which matters because the
                    // name is a view into the old text. The key keeps its spelling in the file but
                    // loses the blanks around it: "Volume = 80" set to 90 becomes "Volume=90".
                    line.text = std::string(Classify(line.text).name) + "=" + value;
                    return true;
                }
            }
            // A new key goes at the end of the section's first block, before its blank lines.
            Block& block = blocks[found->second.front()];
            // In a body of one key line and two blank ones, at drops from 3 to 1 and the new key
            // lands right after the existing key. Only blank and removed lines are shifted by
            // this, and neither are indexed, so the positions in the key index stay right.
            size_t at = block.body.size();
            while (at > 0 &&
                   (block.body[at - 1].removed || block.body[at - 1].kind == LineKind::Blank)) {
                --at;
            }
            block.body.insert(block.body.begin() + static_cast<std::ptrdiff_t>(at),
                              Line{*change.key + "=" + value, newline, LineKind::Key});
            block.keys.emplace(std::move(key), at);
            return true;
        }
        // Reached when no live section has this name. The header is written as the caller spelled
        // it, while the block's name is the decoded form.
        Block& block = AddBlock(ToUtf8(change.section),
                                Line{"[" + change.section + "]", newline, LineKind::Section});
        block.body.push_back(Line{*change.key + "=" + value, newline, LineKind::Key});
        block.keys.emplace(std::move(key), 0);
        return true;
    }

    std::string Text() const {
        std::string bytes;
        bool open = false;  // the last line written had no ending, being the file's last
        auto put = [&](const Line& line) {
            // A file that ends in "x=1" without a line break would otherwise run into the next
            // line as "x=1y=2". The break is added only when something follows, so an unchanged
            // file keeps its missing ending.
            if (open) bytes += newline;
            bytes += line.text;
            bytes += line.ending;
            open = line.ending.empty();
        };
        for (const Block& block : blocks) {
            if (block.removed) continue;
            if (block.hasHeader) put(block.header);
            for (const Line& line : block.body) {
                if (!line.removed) put(line);
            }
        }
        return bytes;
    }
};

struct Snapshot {
    std::string bytes;
    FileStamp stamp;
};

}  // namespace profile_detail

namespace {

using profile_detail::Block;
using profile_detail::Change;
using profile_detail::Document;
using profile_detail::Line;
using profile_detail::Snapshot;

// Missing and Failed are kept apart because a save may create a missing file but must not replace
// one it could not read.
enum class LoadResult { Loaded, Missing, Failed };

// read, when given, receives the file's bytes and its identity from before the read.
LoadResult Load(const std::string& path, Document& doc, Snapshot* read = nullptr) {
    // Taken before the read: if the file changes meanwhile, the older stamp will not match later
    // and the save takes its full path.
    std::optional<FileStamp> stamp = StampOf(path);
    if (!stamp) return LoadResult::Failed;
    // Filled in for a missing file too, so its absence is remembered with empty bytes.
    if (read) *read = {{}, *stamp};
    if (!stamp->exists) return LoadResult::Missing;
    std::string why;
    std::optional<std::string> bytes = ReadRegularFile(path, kMaxProfileBytes, why);
    if (!bytes) return LoadResult::Failed;
    doc = Document::Parse(*bytes);
    // The document's lines own copies of their text, so the bytes can be moved away after parsing.
    if (read) read->bytes = std::move(*bytes);
    return LoadResult::Loaded;
}

std::string_view Unquote(std::string_view value) {
    // The length test keeps a single quote character from counting as both ends of a pair. Quotes
    // of different kinds are left in place.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// Needs a size of at least 1, as size - 1 would wrap at 0; the callers check this.
DWORD CopyOut(std::string_view text, char* out, DWORD size) {
    size_t n = Utf8PrefixLength(text, size - 1);
    memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<DWORD>(n);
}

// Names each followed by a zero byte and one more zero at the end, cut to fit.
DWORD CopyNameList(const std::vector<std::string_view>& names, char* out, DWORD size) {
    if (size == 1) {
        out[0] = '\0';
        return 0;
    }
    size_t room = size - 1;  // the final zero always fits
    char* p = out;
    for (std::string_view name : names) {
        // With size 7 and the names "ab" and "cde", "ab" leaves room 3, so the second name is cut
        // to "cd". The buffer holds ab, zero, cd, zero, zero and the result is 5.
        if (name.size() + 1 >= room) {
            if (room > 0) {
                size_t n = Utf8PrefixLength(name, room - 1);
                memcpy(p, name.data(), n);
                // A cut at a character boundary can leave more than one byte over, and all of them
                // are zeroed so the list ends cleanly.
                memset(p + n, '\0', room - n);
            }
            out[size - 1] = '\0';
            return size - 2;
        }
        memcpy(p, name.data(), name.size());
        p[name.size()] = '\0';
        p += name.size() + 1;
        room -= name.size() + 1;
    }
    *p = '\0';
    return static_cast<DWORD>(p - out);
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

std::string SettingsFolder() {
    // An empty variable counts as unset.
    if (const char* dir = getenv("VELO_WINDIR"); dir && *dir) return dir;
    return AppFolder("XDG_CONFIG_HOME", ".config");
}

std::string ProfileFilePath(const char* fileName) {
    if (!fileName || !*fileName) return {};
    std::string name = fileName;
    if (name.find('/') != std::string::npos) return name;
    std::string folder = SettingsFolder();
    if (folder.empty()) return {};
    return folder + "/" + name;
}

ProfileFile::ProfileFile(std::string path, bool bare) : path_(std::move(path)), bare_(bare) {}
ProfileFile::ProfileFile(ProfileFile&&) noexcept = default;
ProfileFile& ProfileFile::operator=(ProfileFile&&) noexcept = default;
// Defaulted here, as are the moves, because the header only declares Document, Change and
// Snapshot, and destroying their owners needs the full types.
ProfileFile::~ProfileFile() = default;

ProfileFile ProfileFile::Open(const char* fileName) {
    // Remembers that the file belongs in the settings folder, the one folder a save may create.
    bool bare = fileName && !strchr(fileName, '/');
    return ProfileFile(ProfileFilePath(fileName), bare);
}

const Document& ProfileFile::Loaded() const {
    if (!document_) {
        auto doc = std::make_unique<Document>();
        if (!path_.empty()) {
            std::lock_guard lock(ProfileMutex());
            auto read = std::make_unique<Snapshot>();
            // After a failed read the document is empty and read_ stays null, so a save can't take
            // its shortcut and has to read the file itself.
            if (Load(path_, *doc, read.get()) != LoadResult::Failed) read_ = std::move(read);
        }
        // Changes made before the first read were only queued; replaying them lets a read see
        // them.
        for (const Change& change : changes_) doc->Apply(change);
        document_ = std::move(doc);
    }
    return *document_;
}

DWORD ProfileFile::Get(const char* section, const char* key, const char* defaultValue, char* out,
                       DWORD size) const {
    if (!out || size == 0) return 0;
    const Document& doc = Loaded();
    std::vector<std::string_view> names;
    // The collected names are views into the cached document, which stays unchanged until they
    // have been copied out.
    if (!section) {
        for (size_t b = 0; b < doc.blocks.size(); ++b) {
            const Block& block = doc.blocks[b];
            // A section split in several blocks is listed once, where it first appears.
            if (block.hasHeader && !block.removed &&
                doc.sections.at(FoldKey(block.name)).front() == b) {
                names.push_back(block.name);
            }
        }
        return CopyNameList(names, out, size);
    }
    if (!key) {
        if (const std::vector<size_t>* blocks = doc.Section(section)) {
            for (size_t b : *blocks) {
                for (const Line& line : doc.blocks[b].body) {
                    // A key that occurs twice in the section is listed twice, although a lookup
                    // sees only the first.
                    if (!line.removed && line.kind == LineKind::Key) {
                        names.push_back(Classify(line.text).name);
                    }
                }
            }
        }
        return CopyNameList(names, out, size);
    }
    if (const Line* line = doc.Find(section, key)) {
        ParsedLine p = Classify(line->text);
        // "x=" has a value, the empty one, so it yields an empty string and not the default.
        if (p.hasValue) return CopyOut(Unquote(p.value), out, size);
    }
    std::string_view fallback = defaultValue ? defaultValue : "";
    while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
    return CopyOut(fallback, out, size);
}

std::string ProfileFile::Get(const char* section, const char* key, const char* defaultValue,
                             size_t maxBytes) const {
    // The extra byte is for the terminating zero; resizing to the returned count then drops it
    // along with the unused space.
    std::string value(maxBytes + 1, '\0');
    value.resize(Get(section, key, defaultValue, value.data(), static_cast<DWORD>(value.size())));
    return value;
}

UINT ProfileFile::GetInt(const char* section, const char* key, int defaultValue) const {
    char buf[64];
    // With an empty default, a missing key and an empty value both come back as length 0 and lead
    // to defaultValue.
    if (Get(section, key, "", buf, sizeof buf) == 0) return static_cast<UINT>(defaultValue);
    std::string_view v = Trim(buf);
    bool negative = false;
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    unsigned base = 10;
    // The length test asks for at least one character after the prefix, so a bare "0x" is read as
    // decimal and stops at the x with 0.
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        base = 16;
        v.remove_prefix(2);
    }
    UINT result = 0;
    for (char c : v) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && AsciiLower(c) >= 'a' && AsciiLower(c) <= 'f')
            digit = static_cast<unsigned>(AsciiLower(c) - 'a' + 10);
        else
            break;
        // Reading stops at the first character that is no digit, so "80%" gives 80. A number too
        // large for UINT wraps around.
        result = result * base + digit;
    }
    // Unsigned negation makes "-5" the value that reads as -5 once converted back to int.
    return negative ? 0u - result : result;
}

bool ProfileFile::Set(const char* section, const char* key, const char* value) {
    if (!section) return false;
    std::string_view wantSection = Trim(section);
    // Names that would read back as something else are refused rather than written.
    if (HasLineBreak(wantSection) || wantSection.find(']') != std::string_view::npos) return false;
    Change change{std::string(wantSection), {}, {}};
    if (key) {
        std::string_view wantKey = Trim(key);
        // As a line's start, "[" would make it a header and ";" a comment, and an "=" in the name
        // would move the point where the value begins.
        if (wantKey.empty() || HasLineBreak(wantKey) ||
            wantKey.find('=') != std::string_view::npos || wantKey.front() == '[' ||
            wantKey.front() == ';') {
            return false;
        }
        change.key = std::string(wantKey);
        if (value) {
            std::string_view v = value;
            // Cut at the first line break, since the rest would become a line of its own; without
            // a break find_first_of gives npos and the whole value is kept.
            change.value = std::string(v.substr(0, v.find_first_of("\r\n")));
        }
    }
    // A document already loaded is updated at once so later reads see the change. This has to come
    // before the move into the queue, which a save replays on the file.
    if (document_) document_->Apply(change);
    changes_.push_back(std::move(change));
    return true;
}

bool ProfileFile::Delete(const char* section, const char* key) {
    return Set(section, key, nullptr);
}

bool ProfileFile::Save() {
    // With nothing queued, success is reported without touching the file, even for an empty path.
    if (changes_.empty()) return true;
    if (path_.empty()) return false;
    // Another process changing the file gives it a new identity; until then the bytes
    // read here are the file's, and changes that leave them as they are need no write.
    if (document_ && read_ && StampOf(path_) == read_->stamp && document_->Text() == read_->bytes) {
        // The queued changes have no effect on the file's bytes, so they count as saved.
        changes_.clear();
        return true;
    }
    // The process mutex is taken before the folder lock, and both are held until the function
    // returns, covering the read, the changes and the write as one step.
    std::lock_guard lock(ProfileMutex());
    // Deleting from a file whose folder does not exist needs no folder, so removals alone don't
    // create one.
    bool adds = std::any_of(changes_.begin(), changes_.end(),
                            [](const Change& c) { return c.value.has_value(); });
    // Only a write that adds something creates the settings folder.
    if (bare_ && adds && !MakeFolders(FolderOf(path_))) return false;
    // The folder exists from here on, so even the first write of a fresh one is locked.
    FolderLock folderLock(FolderOf(path_));
    if (folderLock.TimedOut()) {
        WriteDiagnosticLine(" " + path_ + " Error,settings folder locked by another process");
        return false;
    }
    // The changes go onto the file as it is now, not onto the cached document, so edits that other
    // processes made to other keys since the first read survive.
    auto fresh = std::make_unique<Document>();
    auto current = std::make_unique<Snapshot>();
    if (Load(path_, *fresh, current.get()) == LoadResult::Failed) return false;
    bool changed = false;
    // Apply stands on the left of the || so that it runs for every change; the other way round,
    // the first success would skip the rest.
    for (const Change& change : changes_) changed = fresh->Apply(change) || changed;
    bool wrote = false;
    if (changed) {
        // The bytes the file already holds are not written again: a rewrite waits on the disk.
        std::string text = fresh->Text();
        std::string why;
        // Setting a key to the value it already has counts as a change in Apply, so the texts are
        // compared as well.
        if (text != current->bytes) {
            // Returning here leaves the queue and the cached document as they were, so Save can be
            // called again.
            if (!ReplaceFile(path_, text, why)) return false;
            wrote = true;
        }
    }
    // From here on reads also show what other processes had written by the time of this save.
    document_ = std::move(fresh);
    changes_.clear();
    // The identity of a file just rewritten is not known here, so the next save reads it.
    read_ = wrote ? nullptr : std::move(current);
    return true;
}

DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                              char* out, DWORD size, const char* fileName) {
    // Checked here as well as in Get, so a call without a buffer does not even build a path.
    if (!out || size == 0) return 0;
    return ProfileFile::Open(fileName).Get(section, key, defaultValue, out, size);
}

UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue,
                          const char* fileName) {
    return ProfileFile::Open(fileName).GetInt(section, key, defaultValue);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName) {
    ProfileFile file = ProfileFile::Open(fileName);
    // Save runs only when Set accepted the names, so a refused name leaves the file untouched.
    return file.Set(section, key, value) && file.Save() ? TRUE : FALSE;
}

}  // namespace win
