#include "script/variables.h"

#include "script/text.h"

namespace quill {

std::ptrdiff_t VariableTable::IndexOf(std::string_view name) const {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (EqualsIgnoreCase(entries_[i].name, name)) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

const std::string* VariableTable::Find(std::string_view name) const {
    auto i = IndexOf(name);
    return i < 0 ? nullptr : &entries_[static_cast<size_t>(i)].value;
}

std::string VariableTable::Get(std::string_view name) const {
    const std::string* v = Find(name);
    return v ? *v : std::string();
}

void VariableTable::Set(std::string_view name, std::string_view value) {
    Entry entry;
    // A name holding "=" makes an entry whose name ends at that "=".
    size_t eq = name.find('=');
    if (eq == std::string_view::npos) {
        entry.name = TrimBlanks(name);
        entry.value = value;
    } else {
        entry.name = TrimBlanks(name.substr(0, eq));
        entry.value.append(name.substr(eq + 1)).append("=").append(value);
    }
    auto i = IndexOf(name);
    if (i < 0) {
        entries_.push_back(std::move(entry));
    } else if (entries_[static_cast<size_t>(i)].name == entry.name) {
        entries_[static_cast<size_t>(i)].value.assign(entry.value);  // keeps its buffer
    } else {
        entries_[static_cast<size_t>(i)] = std::move(entry);
    }
}

void VariableTable::Delete(std::string_view name) {
    auto i = IndexOf(name);
    if (i >= 0) entries_.erase(entries_.begin() + i);
}

}  // namespace quill
