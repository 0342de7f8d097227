// The IStringList object: a growable array of texts behind the C slot table.
#pragma once

#include <deque>
#include <string>

#include "velo/script_engine.h"

namespace quill {

struct StringList : IStringList {
    StringList();
    // A deque, so the text Get returned stays put when items are added.
    std::deque<std::string> items;
};

// Null when memory ran out.
IStringList* NewStringList();

inline StringList* AsStringList(IStringList* list) {
    return static_cast<StringList*>(list);
}

}  // namespace quill
