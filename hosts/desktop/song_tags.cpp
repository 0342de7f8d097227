#include "hosts/desktop/song_tags.h"

#include <sys/stat.h>
#include <taglib/fileref.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tfilestream.h>

#include <mutex>
#include <string_view>

#include "platform/win/diagnostics.h"
#include "tag/tag_record.h"

namespace {

// TagLib reads "Latin-1" text as Latin-1; old players wrote the legacy code page there
// (GBK for Chinese songs), which the engine's own tag reading decodes, so this does too.
TagLib::String DecodeLegacyText(const TagLib::ByteVector& data) {
    std::string text = DecodeTagField(std::string_view(data.data(), data.size()));
    return TagLib::String(text, TagLib::String::UTF8);
}

class Id3v1Text : public TagLib::ID3v1::StringHandler {
  public:
    TagLib::String parse(const TagLib::ByteVector& data) const override {
        return DecodeLegacyText(data);
    }
};

class Id3v2Latin1Text : public TagLib::ID3v2::Latin1StringHandler {
  public:
    TagLib::String parse(const TagLib::ByteVector& data) const override {
        return DecodeLegacyText(data);
    }
};

// TagLib's complaints about damaged files belong in the log, not on the terminal.
class ToDiagnostics : public TagLib::DebugListener {
  public:
    void printMessage(const TagLib::String& msg) override {
        std::string line = msg.to8Bit(true);
        while (!line.empty() && line.back() == '\n') line.pop_back();
        win::WriteDiagnosticLine(line);
    }
};

void SetUpTagLib() {
    static std::once_flag once;
    std::call_once(once, [] {
        // TagLib keeps the pointers for the rest of the process.
        static const Id3v1Text id3v1;
        static const Id3v2Latin1Text id3v2;
        static ToDiagnostics debug;
        TagLib::ID3v1::Tag::setStringHandler(&id3v1);
        TagLib::ID3v2::Tag::setLatin1StringHandler(&id3v2);
        TagLib::setDebugListener(&debug);
    });
}

}  // namespace

SongTags ReadSongTags(const std::string& path) {
    // A FIFO or device would keep the reader waiting, and a folder has no tags.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    SetUpTagLib();
    TagLib::FileStream stream(path.c_str(), true);
    if (!stream.isOpen()) return {};
    TagLib::FileRef file(&stream, false);
    const TagLib::Tag* tag = file.isNull() ? nullptr : file.tag();
    if (!tag) return {};
    return {tag->title().stripWhiteSpace().to8Bit(true),
            tag->artist().stripWhiteSpace().to8Bit(true)};
}
