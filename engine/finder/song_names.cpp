#include "engine/finder/song_names.h"

#include <unistd.h>

#include "tag/tag_record.h"

namespace {

std::string Trim(const std::string& text, const char* blanks) {
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool Given(const char* text) {
    return text && *text;
}

}  // namespace

SongNames TakeSongNames(const std::string& path, const char* title, const char* artist) {
    SongNames names;
    if (Given(title) && Given(artist)) {
        names.title = title;
        names.artist = artist;
    } else if (access(path.c_str(), R_OK) == 0) {
        TagRecord record;
        if (ReadTagRecord(path, 1, record)) {
            names.title = GetTagField(record, kTagTitle);
            names.artist = GetTagField(record, kTagArtist);
            names.fromTag = true;
        } else if (IsMp3Path(path)) {
            // Any other kind of file would be damaged for strict readers by the
            // appended bytes; it is searched with empty title and artist and never
            // written. A file that refuses the append is searched the same way.
            AppendBlankRecord(path);
        }
    }
    names.title = Trim(names.title, " \r\n");
    if (names.title.empty() && Given(title)) names.title = title;
    names.artist = Trim(names.artist, " \t\n\v\f\r");
    if (names.artist.empty() && Given(artist)) names.artist = artist;
    return names;
}
