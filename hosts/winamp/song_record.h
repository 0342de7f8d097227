// The plug-in's reading of a song's title and artist from its ID3v1 record, with the
// memory of the last file whose record was found, so that the ticks of one song open
// the file once.
#pragma once

#include <string>

struct SongNamesFromRecord {
    std::string title;   // the field up to its first zero byte, trailing spaces kept
    std::string artist;  // empty when the file has no record
};

class SongRecordReader {
  public:
    // A file without a record gets a blank one when it is an MP3 file that can be
    // appended to; the blank counts as found for this call, and the next call reads
    // it from the file. Any other file is reported with empty names and never written.
    SongNamesFromRecord Read(const std::string& path);

  private:
    std::string lastPath_;
    SongNamesFromRecord last_;
};
