/*
 * Keeps a tree of keys and values in one text file and serves it through registry-style calls. A
 * call turns its handle and sub-key into a KeyPath and passes a lambda to Read or Rewrite, which
 * hold StoreMutex, bring the cached Document up to the file and run the lambda on it. Rewrite also
 * holds the folder lock and replaces the file when the resulting text differs. Handles are numbers
 * standing for paths, in a table whose mutex is never held together with StoreMutex. RegistryEdit
 * collects changes and applies them in one Rewrite.
 */
#include "platform/win/registry.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <variant>

#include "platform/win/ascii_case.h"
#include "platform/win/diagnostics.h"
#include "platform/win/file_stamp.h"
#include "platform/win/files.h"
#include "platform/win/folder_lock.h"
#include "platform/win/profile.h"

namespace win {

namespace {

constexpr const char* kFileName = "registry.txt";
constexpr std::string_view kHeader = "VELO REGISTRY 1";
// A store this large is not ours; refusing it keeps a rewrite from losing data.
constexpr size_t kMaxFileBytes = 16u << 20;

// The order matters: PredefinedRoot takes a handle's distance from 0x80000000 as the index here,
// so 0x80000001 gives 1, HKEY_CURRENT_USER.
constexpr std::array<std::string_view, 3> kRootNames = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                                        "HKEY_LOCAL_MACHINE"};

struct Value {
    std::string name;
    DWORD type = REG_SZ;
    std::string text;  // REG_SZ
    DWORD number = 0;  // REG_DWORD
};

// For each entry of values, valueIndex must hold its folded name and present place. The methods
// below keep the two in step; changing values directly would break lookups.
struct Key {
    std::string name;
    std::map<std::string, std::unique_ptr<Key>> children;  // by folded name, so enumerated sorted
    std::vector<Value> values;                             // in the order first set
    std::unordered_map<std::string, size_t> valueIndex;    // folded name: its place in values

    Key* Child(std::string_view childName) const {
        auto it = children.find(AsciiFolded(childName));
        return it == children.end() ? nullptr : it->second.get();
    }
    Key& MakeChild(std::string_view childName, bool* made = nullptr) {
        // A new name gets an empty pointer from operator[], so an empty slot means the child still
        // has to be made.
        auto& slot = children[AsciiFolded(childName)];
        if (made) *made = !slot;
        if (!slot) {
            slot = std::make_unique<Key>();
            slot->name = std::string(childName);
        }
        return *slot;
    }
    Value* FindValue(std::string_view valueName) {
        auto it = valueIndex.find(AsciiFolded(valueName));
        return it == valueIndex.end() ? nullptr : &values[it->second];
    }
    void SetValue(Value value) {
        // For a new name, values.size() is the place the value is about to take: with two values
        // held, the third gets 2. For a known name try_emplace changes nothing, and the value is
        // overwritten where it stands.
        auto [it, added] = valueIndex.try_emplace(AsciiFolded(value.name), values.size());
        if (added) {
            values.push_back(std::move(value));
            return;
        }
        Value& old = values[it->second];
        value.name = std::move(old.name);  // the first spelling stays
        old = std::move(value);
    }
    bool RemoveValue(std::string_view valueName) {
        auto it = valueIndex.find(AsciiFolded(valueName));
        if (it == valueIndex.end()) return false;
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(it->second));
        // Erasing moves the later values down by one, so the index is rebuilt: with place 1 of
        // three removed, the value from place 2 is now found at 1.
        valueIndex.clear();
        for (size_t i = 0; i < values.size(); ++i)
            valueIndex.emplace(AsciiFolded(values[i].name), i);
        return true;
    }
    void Clear() {
        children.clear();
        values.clear();
        valueIndex.clear();
    }
};

// Where a key lives: one of the roots and the names below it.
struct KeyPath {
    size_t root = 0;
    std::vector<std::string> names;
};

struct Document {
    std::array<Key, kRootNames.size()> roots;

    Key* Find(const KeyPath& path) {
        Key* key = &roots[path.root];
        for (const std::string& name : path.names) {
            if (!(key = key->Child(name))) return nullptr;
        }
        return key;
    }
    Key& Make(const KeyPath& path, bool* made = nullptr) {
        Key* key = &roots[path.root];
        if (made) *made = false;
        // Each step overwrites made, so it ends up telling about the last name: for A\B with A
        // present and B new it is true. An empty path leaves it false, as the roots exist from the
        // start.
        for (const std::string& name : path.names) key = &key->MakeChild(name, made);
        return *key;
    }
    // Removes the key at path with all below it; false when it is not there.
    bool Remove(const KeyPath& path) {
        if (path.names.empty()) return false;
        KeyPath parentPath{path.root, {path.names.begin(), path.names.end() - 1}};
        Key* parent = Find(parentPath);
        return parent && parent->children.erase(AsciiFolded(path.names.back())) > 0;
    }
};

// ---- the file format ----

void AppendQuoted(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        // As a signed char, a byte from 0x80 up would be negative and count as below 0x20.
        // Unsigned, such bytes, those of UTF-8 text for example, pass unchanged.
        auto b = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (b < 0x20 || b == 0x7f) {
            out += "\\x";
            // Byte 0x1b has the halves 1 and 11 and becomes \x1b; TakeQuoted turns it back with 1
            // * 16 + 11 = 27.
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = AsciiLower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads a quoted string at the start of s and moves s past it; none when malformed.
std::optional<std::string> TakeQuoted(std::string_view& s) {
    if (s.empty() || s.front() != '"') return std::nullopt;
    std::string text;
    for (size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            // The view moves only here, so a malformed string leaves it where it was. What follows
            // the closing quote is for the caller to check.
            s.remove_prefix(i + 1);
            return text;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++i == s.size()) return std::nullopt;
        switch (s[i]) {
            case '\\':
                text += '\\';
                break;
            case '"':
                text += '"';
                break;
            case 'n':
                text += '\n';
                break;
            case 'r':
                text += '\r';
                break;
            case 't':
                text += '\t';
                break;
            case 'x': {
                if (i + 2 >= s.size()) return std::nullopt;
                int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
                if (hi < 0 || lo < 0) return std::nullopt;
                text += static_cast<char>(hi * 16 + lo);
                i += 2;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

// Key names go into the section line unescaped, so a line break in one would split that line and
// make the file unreadable to Parse. A backslash would read as a separator.
bool ValidKeyName(std::string_view name) {
    if (name.empty() || name.size() > kMaxKeyNameBytes) return false;
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '\\') return false;
    }
    return true;
}

// Appends the names of a "\"-joined path; empty parts are skipped as the original does.
bool AppendNames(std::vector<std::string>& names, std::string_view path) {
    while (!path.empty()) {
        size_t cut = path.find('\\');
        std::string_view name = path.substr(0, cut);
        if (!name.empty()) {
            // The depth counts names already in the list, such as those of an opened handle, so
            // the limit holds for the whole path below the root. On failure the list may be partly
            // filled, and callers discard it.
            if (!ValidKeyName(name) || names.size() >= kMaxKeyDepth) return false;
            names.emplace_back(name);
        }
        if (cut == std::string_view::npos) break;
        path.remove_prefix(cut + 1);
    }
    return true;
}

std::optional<size_t> RootOf(std::string_view name) {
    for (size_t r = 0; r < kRootNames.size(); ++r) {
        if (AsciiEqualFolded(kRootNames[r], name)) return r;
    }
    return std::nullopt;
}

std::optional<Value> ParseValueLine(std::string_view line) {
    Value value;
    if (line.starts_with("@=")) {
        line.remove_prefix(2);
    } else {
        std::optional<std::string> name = TakeQuoted(line);
        if (!name || name->size() > kMaxValueNameBytes || line.empty() || line.front() != '=') {
            return std::nullopt;
        }
        line.remove_prefix(1);
        value.name = std::move(*name);
    }
    if (line.starts_with("dword:")) {
        line.remove_prefix(6);
        // Exactly eight digits fill the 32 bits, so the sum cannot overflow: 0000001f gives 1 * 16
        // + 15 = 31.
        if (line.size() != 8) return std::nullopt;
        value.type = REG_DWORD;
        for (char c : line) {
            int d = HexDigit(c);
            if (d < 0) return std::nullopt;
            value.number = value.number * 16 + static_cast<DWORD>(d);
        }
        return value;
    }
    std::optional<std::string> text = TakeQuoted(line);
    // Nothing may follow the closing quote. A zero byte, which \x00 could bring in, is refused,
    // since strings are stored only up to their first zero.
    if (!text || !line.empty() || text->find('\0') != std::string::npos) return std::nullopt;
    value.text = std::move(*text);
    return value;
}

// None when bytes are not a whole store: a wrong header, a line of no known form, or a
// last line without its line break (a cut file).
std::optional<Document> Parse(std::string_view bytes) {
    Document doc;
    // A file of no bytes counts as a store without keys, and needs no header.
    if (bytes.empty()) return doc;
    if (bytes.back() != '\n') return std::nullopt;
    Key* current = nullptr;
    bool first = true;
    for (size_t pos = 0; pos < bytes.size();) {
        // This finds a line break each time, because the last byte was checked to be one.
        size_t nl = bytes.find('\n', pos);
        std::string_view line = bytes.substr(pos, nl - pos);
        pos = nl + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (first) {
            if (line != kHeader) return std::nullopt;
            first = false;
            continue;
        }
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            // Only the last bracket closes the section, so a key name may contain one. A lone
            // opening bracket fails here, which keeps size() - 2 from wrapping.
            if (line.back() != ']') return std::nullopt;
            std::string_view inner = line.substr(1, line.size() - 2);
            size_t cut = inner.find('\\');
            std::optional<size_t> root = RootOf(inner.substr(0, cut));
            KeyPath path{root.value_or(0), {}};
            if (!root || (cut != std::string_view::npos &&
                          !AppendNames(path.names, inner.substr(cut + 1)))) {
                return std::nullopt;
            }
            // The pointer stays valid while later lines add keys, since each child is held by its
            // own unique_ptr. A section that appears twice adds to the same key.
            current = &doc.Make(path);
            continue;
        }
        std::optional<Value> value = ParseValueLine(line);
        // A value line ahead of the first section has no key to belong to.
        if (!current || !value) return std::nullopt;
        current->SetValue(std::move(*value));
    }
    return doc;
}

void AppendKey(std::string& out, const Key& key, std::string& path, bool isRoot) {
    // A key without values still gets its section line, or it would be lost at the next read. A
    // root exists anyway, so its line is written only when values follow.
    if (!isRoot || !key.values.empty()) {
        out += '[';
        out += path;
        out += "]\n";
    }
    for (const Value& v : key.values) {
        if (v.name.empty()) {
            out += '@';
        } else {
            AppendQuoted(out, v.name);
        }
        out += '=';
        if (v.type == REG_DWORD) {
            char digits[16];
            // The prefix, eight digits and the zero byte take 15 of the 16 bytes.
            snprintf(digits, sizeof digits, "dword:%08x", v.number);
            out += digits;
        } else {
            AppendQuoted(out, v.text);
        }
        out += '\n';
    }
    for (const auto& [folded, child] : key.children) {
        // One buffer serves the whole walk: the child's name is appended, then cut off again, so
        // the next sibling starts from the parent's path.
        size_t mark = path.size();
        path += '\\';
        path += child->name;
        AppendKey(out, *child, path, false);
        path.resize(mark);
    }
}

// The same document gives the same text each time, which lets Rewrite see that nothing changed.
// Blank lines and lines starting with a semicolon are not kept in Document, so a rewrite drops
// them.
std::string Text(const Document& doc) {
    std::string out(kHeader);
    out += '\n';
    for (size_t r = 0; r < kRootNames.size(); ++r) {
        std::string path(kRootNames[r]);
        AppendKey(out, doc.roots[r], path, true);
    }
    return out;
}

// ---- the file ----

// Reads and writes of the store must not interleave between threads of the process;
// the folder lock keeps other processes out.
std::mutex& StoreMutex() {
    static std::mutex mutex;
    return mutex;
}

// The store as last read or written by this process, with the stamp of the file it was
// read from: a read costs a stat while no other process has changed the file.
struct Cache {
    std::string path;
    std::optional<FileStamp> stamp;  // none: nothing held
    Document doc;
    std::string bytes;
};

Cache& Cached() {
    static Cache cache;
    return cache;
}

// Brings the cache up to the file as it is now; the caller holds StoreMutex.
LONG Refresh(const std::string& path) {
    Cache& cache = Cached();
    // The stamp is taken before the file is read. If another process replaces the file in between,
    // the older stamp is held and the next call reads again; the other order could pair old
    // contents with the new stamp.
    std::optional<FileStamp> stamp = StampOf(path);
    if (!stamp) return ERROR_REGISTRY_IO_FAILED;
    if (cache.stamp && cache.path == path && *cache.stamp == *stamp) return ERROR_SUCCESS;
    // Until the new contents are in place nothing counts as held, so a failed read cannot leave an
    // outdated store for later calls.
    cache.stamp.reset();
    Document doc;
    std::string bytes;
    // A missing file is an empty store, not an error.
    if (stamp->exists) {
        std::string why;
        std::optional<std::string> read = ReadRegularFile(path, kMaxFileBytes, why);
        // A failed read and a failed parse end alike, which keeps Rewrite from replacing a file
        // whose contents it does not know.
        std::optional<Document> parsed = read ? Parse(*read) : std::nullopt;
        if (!parsed) return ERROR_REGISTRY_CORRUPT;
        doc = std::move(*parsed);
        bytes = std::move(*read);
    }
    cache.path = path;
    cache.doc = std::move(doc);
    cache.bytes = std::move(bytes);
    cache.stamp = stamp;
    return ERROR_SUCCESS;
}

// The lambda gets the cached document itself and must not change it, or the change would show in
// later calls and go out with the next rewrite. It must not call Read or Rewrite either, as
// StoreMutex is not recursive.
LONG Read(const std::function<LONG(Document&)>& read) {
    std::lock_guard lock(StoreMutex());
    std::string path = RegistryFilePath();
    // Without a settings folder the roots still open and hold nothing, while Rewrite refuses.
    if (path.empty()) {
        Document none;
        return read(none);
    }
    if (LONG status = Refresh(path); status != ERROR_SUCCESS) return status;
    return read(Cached().doc);
}

// Reads the store, lets edit change it and writes it back in one replace, all under
// the folder's lock; nothing is written when edit fails or leaves the bytes as they are.
LONG Rewrite(const std::function<LONG(Document&)>& edit) {
    std::lock_guard lock(StoreMutex());
    std::string path = RegistryFilePath();
    if (path.empty()) return ERROR_CANTWRITE;
    if (!MakeFolders(FolderOf(path))) {
        ReportFileError(path.c_str(), errno);
        return ERROR_CANTWRITE;
    }
    // The lock comes before Refresh. A store read without it could miss another process's change,
    // and the replace would then undo that change.
    FolderLock folderLock(FolderOf(path));
    if (folderLock.TimedOut()) {
        WriteDiagnosticLine(" " + path + " Error,settings folder locked by another process");
        return ERROR_CANTWRITE;
    }
    LONG status = Refresh(path);
    if (status == ERROR_REGISTRY_CORRUPT) {
        ReportFileProblem(path.c_str(), "Not a registry file, left as it is");
    }
    if (status != ERROR_SUCCESS) return status;
    Cache& cache = Cached();
    // The edit changes the cached store; unless the file takes it, it is read again.
    if (status = edit(cache.doc); status != ERROR_SUCCESS) {
        cache.stamp.reset();
        return status;
    }
    std::string text = Text(cache.doc);
    // For a missing file the held bytes are empty while the text has at least the header, so the
    // first successful rewrite makes the file even if the tree stays empty.
    if (text == cache.bytes) return ERROR_SUCCESS;
    std::string why;
    if (!ReplaceFile(path, text, why)) {
        cache.stamp.reset();
        ReportFileProblem(path.c_str(), why);
        return ERROR_CANTWRITE;
    }
    // Under the folder's lock the file is still the one just written.
    cache.bytes = std::move(text);
    cache.stamp = StampOf(path);
    return ERROR_SUCCESS;
}

// ---- handles ----

struct HandleTable {
    std::mutex mutex;
    // Paths are kept instead of Key pointers because Refresh replaces the whole Document. A handle
    // whose key was deleted and made again therefore works again.
    std::unordered_map<uintptr_t, KeyPath> open;
    // Counting starts at 1 and closed numbers are not handed out again, so null is no handle and a
    // closed handle does not come to mean another key.
    uintptr_t next = 1;
};

HandleTable& Handles() {
    static HandleTable table;
    return table;
}

std::optional<size_t> PredefinedRoot(HKEY key) {
    auto value = reinterpret_cast<uintptr_t>(key);
    if (value >= 0x80000000u && value < 0x80000000u + kRootNames.size()) {
        return value - 0x80000000u;
    }
    return std::nullopt;
}

// The path of key's subKey; ERROR_INVALID_HANDLE or ERROR_INVALID_PARAMETER otherwise.
std::variant<KeyPath, LONG> Resolve(HKEY key, std::string_view subKey) {
    KeyPath path;
    if (std::optional<size_t> root = PredefinedRoot(key)) {
        path.root = *root;
    } else {
        HandleTable& table = Handles();
        std::lock_guard lock(table.mutex);
        auto it = table.open.find(reinterpret_cast<uintptr_t>(key));
        if (it == table.open.end()) return ERROR_INVALID_HANDLE;
        // The path is copied under the lock, so another thread may close the handle afterwards
        // without affecting this call.
        path = it->second;
    }
    if (!AppendNames(path.names, subKey)) return ERROR_INVALID_PARAMETER;
    return path;
}

HKEY NewHandle(KeyPath path) {
    HandleTable& table = Handles();
    std::lock_guard lock(table.mutex);
    uintptr_t handle = table.next++;
    table.open.emplace(handle, std::move(path));
    return reinterpret_cast<HKEY>(handle);
}

std::string_view View(const char* s) {
    // Building a string_view from a null pointer is undefined, so null becomes the empty name or
    // path.
    return s ? std::string_view(s) : std::string_view();
}

// Runs fn on the existing key at key\subKey.
LONG WithKey(HKEY key, const char* subKey, LONG missing, const std::function<LONG(Key&)>& fn) {
    auto resolved = Resolve(key, View(subKey));
    if (auto* error = std::get_if<LONG>(&resolved)) return *error;
    const KeyPath& path = std::get<KeyPath>(resolved);
    return Read([&](Document& doc) {
        // A path can resolve and still lead nowhere, because a handle keeps its path after the key
        // is deleted.
        Key* found = doc.Find(path);
        return found ? fn(*found) : missing;
    });
}

// Runs fn on the existing key of the handle and writes what it changed.
LONG EditKey(HKEY key, const std::function<LONG(Key&)>& fn) {
    auto resolved = Resolve(key, {});
    if (auto* error = std::get_if<LONG>(&resolved)) return *error;
    const KeyPath& path = std::get<KeyPath>(resolved);
    return Rewrite([&](Document& doc) {
        // The key is looked up, not made, so setting a value through the handle of a deleted key
        // does not bring the key back.
        Key* found = doc.Find(path);
        return found ? fn(*found) : ERROR_KEY_DELETED;
    });
}

// The key's own handle whose key was deleted answers ERROR_KEY_DELETED.
LONG MissingStatus(const char* subKey) {
    return View(subKey).empty() ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
}

// Copies a name out as RegEnumKeyEx does.
LONG CopyName(std::string_view name, char* out, DWORD* size) {
    if (!size) return ERROR_INVALID_PARAMETER;
    // The room must include the zero byte, though the size given back leaves it out: a name of 5
    // characters needs 6 and reports 5. After ERROR_MORE_DATA the caller has to add one.
    if (!out || name.size() + 1 > *size) {
        *size = static_cast<DWORD>(name.size());
        return ERROR_MORE_DATA;
    }
    memcpy(out, name.data(), name.size());
    out[name.size()] = '\0';
    *size = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Copies a value's data out as RegQueryValueEx does.
LONG CopyData(const Value& value, DWORD* type, BYTE* data, DWORD* size) {
    if (type) *type = value.type;
    if (data && !size) return ERROR_INVALID_PARAMETER;
    if (!size) return ERROR_SUCCESS;
    std::string bytes = value.type == REG_DWORD
                            ? std::string(reinterpret_cast<const char*>(&value.number), 4)
                            : value.text + '\0';
    // The caller's size is saved because the needed size goes out before the fit is checked. The
    // string "abc" reports 4 bytes even when ERROR_MORE_DATA follows.
    DWORD room = *size;
    *size = static_cast<DWORD>(bytes.size());
    if (!data) return ERROR_SUCCESS;
    if (bytes.size() > room) return ERROR_MORE_DATA;
    memcpy(data, bytes.data(), bytes.size());
    return ERROR_SUCCESS;
}

}  // namespace

namespace registry_detail {

struct Change {
    enum Kind { DeleteTree, Create, Set } kind;
    // An error from Resolve is stored here, so a chain of calls can go on and Commit reports it.
    std::variant<KeyPath, LONG> path;
    Value value;
};

}  // namespace registry_detail

using registry_detail::Change;

std::string RegistryFilePath() {
    return ProfileFilePath(kFileName);
}

LONG RegCreateKeyEx(HKEY key, const char* subKey, HKEY* result, DWORD* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    auto resolved = Resolve(key, View(subKey));
    if (auto* error = std::get_if<LONG>(&resolved)) return *error;
    KeyPath& path = std::get<KeyPath>(resolved);
    bool made = false;
    LONG status = Rewrite([&](Document& doc) {
        doc.Make(path, &made);
        return ERROR_SUCCESS;
    });
    // A handle is given out only once the store has the key. For a key that was already there the
    // text usually stays the same and nothing is written.
    if (status != ERROR_SUCCESS) return status;
    if (disposition) *disposition = made ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(std::move(path));
    return ERROR_SUCCESS;
}

LONG RegOpenKeyEx(HKEY key, const char* subKey, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    auto resolved = Resolve(key, View(subKey));
    if (auto* error = std::get_if<LONG>(&resolved)) return *error;
    KeyPath& path = std::get<KeyPath>(resolved);
    LONG status =
        Read([&](Document& doc) { return doc.Find(path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND; });
    if (status != ERROR_SUCCESS) return status;
    *result = NewHandle(std::move(path));
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    if (PredefinedRoot(key)) return ERROR_SUCCESS;
    HandleTable& table = Handles();
    std::lock_guard lock(table.mutex);
    return table.open.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS
                                                              : ERROR_INVALID_HANDLE;
}

LONG RegSetValueEx(HKEY key, const char* valueName, DWORD type, const BYTE* data, DWORD size) {
    Value value;
    value.name = View(valueName);
    value.type = type;
    if (value.name.size() > kMaxValueNameBytes || (size > 0 && !data)) {
        return ERROR_INVALID_PARAMETER;
    }
    if (type == REG_DWORD) {
        if (size != 4) return ERROR_INVALID_PARAMETER;
        memcpy(&value.number, data, 4);
    } else if (type == REG_SZ) {
        std::string_view text(reinterpret_cast<const char*>(data), size);
        // Data of five bytes, "ab", a zero and "cd", is stored as "ab"; without a zero all the
        // bytes are kept.
        value.text = text.substr(0, text.find('\0'));
    } else {
        return ERROR_INVALID_PARAMETER;
    }
    return EditKey(key, [&](Key& found) {
        // Moving is possible because Rewrite runs its lambda at most once.
        found.SetValue(std::move(value));
        return ERROR_SUCCESS;
    });
}

LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* type, BYTE* data, DWORD* size) {
    return WithKey(key, nullptr, ERROR_KEY_DELETED, [&](Key& found) {
        const Value* value = found.FindValue(View(valueName));
        return value ? CopyData(*value, type, data, size) : ERROR_FILE_NOT_FOUND;
    });
}

LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize) {
    return WithKey(key, nullptr, ERROR_KEY_DELETED, [&](Key& found) {
        if (index >= found.children.size()) return ERROR_NO_MORE_ITEMS;
        // The index is a place in the present order: once key 0 is deleted, the former key 1
        // answers to 0. A loop that deletes while it counts up would skip keys.
        auto it = std::next(found.children.begin(), index);
        return CopyName(it->second->name, name, nameSize);
    });
}

LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* type, BYTE* data,
                  DWORD* dataSize) {
    return WithKey(key, nullptr, ERROR_KEY_DELETED, [&](Key& found) {
        if (index >= found.values.size()) return ERROR_NO_MORE_ITEMS;
        const Value& value = found.values[index];
        // A successful copy overwrites *nameSize with the name's length, so a loop must set it
        // back to the buffer's size before each call. If the data then does not fit, the name has
        // already been copied.
        if (LONG status = CopyName(value.name, name, nameSize); status != ERROR_SUCCESS) {
            return status;
        }
        return CopyData(value, type, data, dataSize);
    });
}

LONG RegDeleteTree(HKEY key, const char* subKey) {
    auto resolved = Resolve(key, View(subKey));
    if (auto* error = std::get_if<LONG>(&resolved)) return *error;
    const KeyPath& path = std::get<KeyPath>(resolved);
    LONG missing = MissingStatus(subKey);
    return Rewrite([&](Document& doc) {
        if (!View(subKey).empty()) return doc.Remove(path) ? ERROR_SUCCESS : missing;
        Key* found = doc.Find(path);
        if (!found) return missing;
        // The key is emptied in place, so its handle stays usable, and a root can be emptied
        // although Remove refuses it.
        found->Clear();
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValue(HKEY key, const char* valueName) {
    return EditKey(key, [&](Key& found) {
        return found.RemoveValue(View(valueName)) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

std::optional<std::string> RegGetString(HKEY key, const char* subKey, const char* valueName) {
    std::optional<std::string> text;
    // The status is dropped, so a bad handle and an unreadable store also give no string. The text
    // is copied inside the lambda, while StoreMutex is held.
    WithKey(key, subKey, ERROR_FILE_NOT_FOUND, [&](Key& found) {
        const Value* value = found.FindValue(View(valueName));
        if (value && value->type == REG_SZ) text = value->text;
        return ERROR_SUCCESS;
    });
    return text;
}

// These are defined here because the header only declares Change, and the vector needs the whole
// type to move or destroy its elements.
RegistryEdit::RegistryEdit() = default;
RegistryEdit::RegistryEdit(RegistryEdit&&) noexcept = default;
RegistryEdit& RegistryEdit::operator=(RegistryEdit&&) noexcept = default;
RegistryEdit::~RegistryEdit() = default;

RegistryEdit& RegistryEdit::DeleteTree(HKEY key, std::string_view subKey) {
    // The path is resolved now, so the handle may be closed before Commit.
    changes_.push_back({Change::DeleteTree, Resolve(key, subKey), {}});
    return *this;
}

RegistryEdit& RegistryEdit::CreateKey(HKEY key, std::string_view subKey) {
    changes_.push_back({Change::Create, Resolve(key, subKey), {}});
    return *this;
}

RegistryEdit& RegistryEdit::SetString(HKEY key, std::string_view subKey, std::string_view valueName,
                                      std::string_view value) {
    // The value is cut at its first zero because Parse refuses a string containing one, and the
    // whole file would then count as corrupt.
    Value v{std::string(valueName), REG_SZ, std::string(value.substr(0, value.find('\0'))), 0};
    changes_.push_back({Change::Set, Resolve(key, subKey), std::move(v)});
    return *this;
}

RegistryEdit& RegistryEdit::SetDword(HKEY key, std::string_view subKey, std::string_view valueName,
                                     DWORD value) {
    changes_.push_back(
        {Change::Set, Resolve(key, subKey), {std::string(valueName), REG_DWORD, {}, value}});
    return *this;
}

LONG RegistryEdit::Commit() {
    for (const Change& change : changes_) {
        // All changes are checked before Rewrite starts, so a bad one stops the lot with the store
        // untouched. The std::get in the lambda relies on this check.
        if (auto* error = std::get_if<LONG>(&change.path)) return *error;
        if (change.value.name.size() > kMaxValueNameBytes) return ERROR_INVALID_PARAMETER;
    }
    LONG status = Rewrite([&](Document& doc) {
        for (const Change& change : changes_) {
            const KeyPath& path = std::get<KeyPath>(change.path);
            switch (change.kind) {
                case Change::DeleteTree:
                    doc.Remove(path);
                    break;
                case Change::Create:
                    doc.Make(path);
                    break;
                case Change::Set:
                    // The value is copied, not moved, because the list is kept when Rewrite fails
                    // and Commit can then be called again.
                    doc.Make(path).SetValue(change.value);
                    break;
            }
        }
        return ERROR_SUCCESS;
    });
    if (status == ERROR_SUCCESS) changes_.clear();
    return status;
}

}  // namespace win
