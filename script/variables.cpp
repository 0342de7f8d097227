#include "script/variables.h"

#include "script/text.h"

namespace quill {

size_t VariableTable::FoldedHash::operator()(std::string_view name) const {
    // FNV-1a; bytes that differ only in letter case differ only in bit 0x20.
    uint64_t h = 14695981039346656037ull;
    for (char c : name) {
        h ^= static_cast<unsigned char>(c) | 0x20u;
        h *= 1099511628211ull;
    }
    return static_cast<size_t>(h);
}

bool VariableTable::FoldedEqual::operator()(std::string_view a, std::string_view b) const {
    // Names are nearly always looked up as they were written.
    return a == b || EqualsIgnoreCase(a, b);
}

const VariableTable::Entries* VariableTable::FindList(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : &it->second;
}

const std::string& VariableTable::ValueOf(const Entries& list) const {
    return &list == readThrough_ ? *current_ : list.front().value;
}

const std::string* VariableTable::Find(std::string_view name) const {
    const Entries* list = FindList(name);
    return list ? &ValueOf(*list) : nullptr;
}

VariableTable::Found VariableTable::FindForExpansion(std::string_view name) const {
    const Entries* list = FindList(name);
    if (!list) return {};
    const std::string& value = ValueOf(*list);
    if (list == readThrough_) return {&value, !HasExpansionBytes(value)};
    const Entry& e = list->front();
    if (e.plain < 0) e.plain = HasExpansionBytes(value) ? 0 : 1;
    return {&value, e.plain == 1};
}

std::string VariableTable::Get(std::string_view name) const {
    const std::string* v = Find(name);
    return v ? *v : std::string();
}

void VariableTable::Set(std::string_view name, std::string_view value) {
    // Stored names hold no "=" and no outer blanks, so a name that does can't
    // match one and always makes a new entry.
    if (auto it = byName_.find(name); it != byName_.end()) {
        if (&it->second == readThrough_) readThrough_ = nullptr;
        Entry& e = it->second.front();
        if (e.name != name) e.name.assign(name);
        e.value.assign(value);  // keeps its buffer
        e.plain = -1;
        return;
    }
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
    std::string key = entry.name;
    byName_[std::move(key)].push_back(std::move(entry));
    ++size_;
}

void VariableTable::Delete(std::string_view name) {
    auto it = byName_.find(name);
    if (it == byName_.end()) return;
    if (&it->second == readThrough_) readThrough_ = nullptr;
    it->second.erase(it->second.begin());
    if (it->second.empty()) byName_.erase(it);
    --size_;
}

void VariableTable::ReadResultThrough(const std::string& current) {
    // Nothing touched "result" since the last line bound it: it still reads through.
    if (readThrough_ && current_ == &current) return;
    constexpr std::string_view kResult = "result";
    auto it = byName_.find(kResult);
    if (it == byName_.end()) {
        Set(kResult, {});
        it = byName_.find(kResult);
    }
    Entry& e = it->second.front();
    if (e.name != kResult) e.name.assign(kResult);
    readThrough_ = &it->second;
    current_ = &current;
}

void VariableTable::StoreResult(const std::string& current) {
    if (!readThrough_ || current_ != &current) return;
    Entry& e = readThrough_->front();
    e.value.assign(current);
    e.plain = -1;
    readThrough_ = nullptr;
}

void VariableTable::ForgetResult(const std::string& current) noexcept {
    if (current_ == &current) readThrough_ = nullptr;
}

}  // namespace quill
