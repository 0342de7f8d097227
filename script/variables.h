// The variable table: ordered NAME=VALUE entries, names compared without regard to
// ASCII letter case, the first match counting; a replaced value keeps its place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quill {

class VariableTable {
  public:
    // The stored (unexpanded) value; null when no entry has the name. The name is
    // compared as passed, not trimmed.
    const std::string* Find(std::string_view name) const;
    std::string Get(std::string_view name) const;
    // The entry reads name "=" value afterwards; as everywhere, its name is the
    // text before its first "=" with blanks and tabs trimmed.
    void Set(std::string_view name, std::string_view value);
    void Delete(std::string_view name);
    size_t Size() const { return entries_.size(); }

  private:
    struct Entry {
        std::string name;
        std::string value;
    };
    std::ptrdiff_t IndexOf(std::string_view name) const;
    std::vector<Entry> entries_;
};

}  // namespace quill
