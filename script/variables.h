// The variable table: NAME=VALUE entries, names compared without regard to ASCII
// letter case, the first match counting; a replaced value keeps its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quill {

class VariableTable {
  public:
    // The stored (unexpanded) value; null when no entry has the name. The name is
    // compared as passed, not trimmed.
    const std::string* Find(std::string_view name) const;
    // Find, and whether the value holds nothing the evaluator expands (worked out
    // once per stored value, since long values are read far more than written).
    struct Found {
        const std::string* value = nullptr;
        bool plain = false;
    };
    Found FindForExpansion(std::string_view name) const;
    std::string Get(std::string_view name) const;
    // The entry reads name "=" value afterwards; as everywhere, its name is the
    // text before its first "=" with blanks and tabs trimmed.
    void Set(std::string_view name, std::string_view value);
    void Delete(std::string_view name);
    size_t Size() const { return size_; }

    // A running body keeps "result" equal to its current value after every line.
    // Rather than copy the value each line, "result" (as Set would write it) reads
    // through current until a Set or Delete of that entry, or StoreResult.
    void ReadResultThrough(const std::string& current);
    // Copies current into "result" if it still reads through it; the body calls this
    // as it ends, since current goes with it.
    void StoreResult(const std::string& current);
    // Lets go of current without copying it, for a body left by an exception.
    void ForgetResult(const std::string& current) noexcept;

  private:
    struct Entry {
        std::string name;
        std::string value;
        mutable int8_t plain = -1;  // unknown until FindForExpansion asks
    };
    struct FoldedHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const;
    };
    struct FoldedEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    // Entries whose names differ only in letter case share a list, oldest first,
    // so the first match is its front; nothing lists the variables, so the order
    // across different names need not be kept.
    using Entries = std::vector<Entry>;
    const Entries* FindList(std::string_view name) const;
    // The value of an entry, read through the current value for "result".
    const std::string& ValueOf(const Entries& list) const;
    std::unordered_map<std::string, Entries, FoldedHash, FoldedEqual> byName_;
    size_t size_ = 0;
    // While set, the front of *readThrough_ (the "result" list; map nodes never
    // move) has the value *current_.
    Entries* readThrough_ = nullptr;
    const std::string* current_ = nullptr;
};

}  // namespace quill
