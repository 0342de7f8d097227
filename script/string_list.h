// The IStringList object: a growable array of texts behind the C slot table.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "velo/script_engine.h"

namespace quill {

struct StringList : IStringList {
    StringList();
    // Each text on its own, so what Get returned stays put while other items are
    // added or deleted.
    std::vector<std::unique_ptr<std::string>> items;
};

// Null when memory ran out.
IStringList* NewStringList();

inline StringList* AsStringList(IStringList* list) {
    return static_cast<StringList*>(list);
}

}  // namespace quill
