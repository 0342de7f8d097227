/*
 * Implements a list of texts that C code drives through a table of function pointers.
 * NewStringList makes the object, its constructor attaches the shared table, and each slot casts
 * the interface pointer back to reach the items. Slots that allocate run inside a guard that turns
 * an exception into a plain return value. The list lives until Release deletes it, and no slot may
 * be called after that.
 */
#include "script/string_list.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/win/entry_guard.h"
#include "platform/win/files.h"
#include "script/text.h"

namespace quill {

namespace {
StringList& Self(IStringList* self) {
    return *AsStringList(self);
}

// A C caller can't take an exception: a list that can't grow answers -1.
int VELO_STDCALL Add(IStringList* self, const char* text) {
    return win::GuardEntry(-1, [&] {
        auto& items = Self(self).items;
        // A null text is stored as an empty item, so the index returned is valid either way.
        items.push_back(std::make_unique<std::string>(text ? text : ""));
        return static_cast<int>(items.size() - 1);
    });
}

// An index outside the list is ignored; the answer is 0 in both cases.
int VELO_STDCALL Delete(IStringList* self, int index) {
    auto& items = Self(self).items;
    if (index >= 0 && static_cast<size_t>(index) < items.size()) items.erase(items.begin() + index);
    return 0;
}

void VELO_STDCALL Clear(IStringList* self) {
    Self(self).items.clear();
}

// An index outside the list is the caller's error; it gets "".
const char* VELO_STDCALL Get(IStringList* self, int index) {
    auto& items = Self(self).items;
    if (index < 0 || static_cast<size_t>(index) >= items.size()) return "";
    // The pointer belongs to the item and ends with it, at Delete, Clear or Release.
    return items[static_cast<size_t>(index)]->c_str();
}

int VELO_STDCALL Count(IStringList* self) {
    return static_cast<int>(Self(self).items.size());
}

void Append(StringList& list, std::string_view text) {
    for (auto& line : CutLines(text)) {
        list.items.push_back(std::make_unique<std::string>(std::move(line)));
    }
}

// Appends to what the list already holds. An unreadable or empty file gives 0 and leaves the items
// as they were.
int VELO_STDCALL LoadFile(IStringList* self, const char* path) {
    return win::GuardEntry(0, [&] {
        std::string why;
        auto data = ReadWholeFile(path ? path : "", why);
        if (!data || data->empty()) return 0;
        Append(Self(self), *data);
        return Self(self).items.empty() ? 0 : 1;
    });
}

int VELO_STDCALL SaveFile(IStringList* self, const char* path) {
    return win::GuardEntry(0, [&] {
        const auto& items = Self(self).items;
        std::string bytes;
        for (size_t i = 0; i < items.size(); ++i) {
            // The break goes between items, not after the last: "a" and "b" are written as
            // "a\r\nb".
            if (i > 0) bytes += "\r\n";
            bytes += *items[i];
        }
        std::string why;
        win::ReplaceFile(path ? path : "", bytes, why);
        return 0;
    });
}

int VELO_STDCALL AddText(IStringList* self, const char* text, int length) {
    if (!text || length <= 0) return 0;
    return win::GuardEntry(0, [&] {
        // A text shorter than length ends at its zero byte; nothing past it is read.
        Append(Self(self), std::string_view(text, strnlen(text, static_cast<size_t>(length))));
        return Self(self).items.empty() ? 0 : 1;
    });
}

// Deletes through the derived type, so that the items are destroyed along with the object.
void VELO_STDCALL Release(IStringList* self) {
    delete AsStringList(self);
}

// Filled by position, so the order must follow IStringListVtbl. LoadFile and SaveFile have the
// same signature, and swapping them would still compile.
const IStringListVtbl kStringListSlots = {Add,      Delete,   Clear,   Get,    Count,
                                          LoadFile, SaveFile, AddText, Release};
}  // namespace

StringList::StringList() : IStringList{&kStringListSlots} {}

IStringList* NewStringList() {
    return new (std::nothrow) StringList();
}

}  // namespace quill
