// The online search dialog's search: the services the script selects are asked for
// the song, and their answers, read by the script, become one list of entries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The song the engine holds.
struct OnlineSong {
    std::string path;
    std::string artist;
    std::string title;
};

// Cuts text at each line feed and appends the pieces without their trailing carriage
// returns, an empty piece too, and the text after the last line feed when there is
// any. Returns list's size.
int SplitLinesToList(std::vector<std::string>& list, std::string_view text);

// Searches for song (null: no engine exists, nothing is asked) and fills the result
// list; returns its size, 0 when nothing was found. When the XML service is asked and
// answers nothing, the list keeps the last search's entries unless LRCLIB finds some.
int RunOnlineSearch(const OnlineSong* song);

namespace online {

// The last search's entries in pairs: the text shown at 2k, the lyric's URL at 2k+1.
const std::vector<std::string>& Results();
// Empties the entries, as a fresh process has them; tests start from it.
void ClearResults();

}  // namespace online
