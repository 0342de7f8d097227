// The online room's state, the lyric list index loaded at attach: other rooms read it
// here, and only the online room's functions (list_index.h) change it.
#pragma once

#include <string>
#include <vector>

struct OnlineState {
    // The lyric list index, one entry per record in both lists: "singer - title", and
    // that text between the record's prefix and suffix, a path below listBase.
    std::vector<std::string> listTitles;
    std::vector<std::string> listPaths;
    std::string listBase;  // the download base address
};

namespace online {

const OnlineState& State();
// Back to the state of a fresh process; tests start from it.
void ResetState();

}  // namespace online
