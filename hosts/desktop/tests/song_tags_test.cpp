// Song tags read with TagLib from each kind of file, legacy-coded text decoded as the
// engine decodes it, the files left as they were, and velo play searching by them.
#include "hosts/desktop/song_tags.h"

#include <gtest/gtest.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/oggpage.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/win/codepage.h"
#include "tag/tag_record.h"
#include "testing/run_command.h"
#include "testing/temp_dir.h"

namespace {

using velotest::ReadFile;

// Ten MPEG-1 layer III frames of silence (128 kbit/s, 44.1 kHz): audio for an MP3.
std::string MpegFrames() {
    std::string frame = std::string("\xFF\xFB\x90\x64", 4) + std::string(413, '\0');
    std::string frames;
    for (int k = 0; k < 10; ++k) frames += frame;
    return frames;
}

std::string BigEndian32(size_t n) {
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
            static_cast<char>(n)};
}

// An ID3v2.3 tag whose title and artist frames hold bytes marked as Latin-1, as older
// Chinese tools wrote GBK.
std::string Id3v23Latin1(const std::string& title, const std::string& artist) {
    std::string frames;
    for (auto [id, text] : {std::pair{"TIT2", title}, std::pair{"TPE1", artist}}) {
        frames +=
            std::string(id) + BigEndian32(text.size() + 1) + std::string(2, '\0') + '\0' + text;
    }
    // The tag's size is syncsafe: seven bits a byte.
    std::string size;
    for (int shift = 21; shift >= 0; shift -= 7)
        size += static_cast<char>((frames.size() >> shift) & 0x7f);
    return std::string("ID3\x03\x00\x00", 6) + size + frames;
}

std::string Id3v1Record(const std::string& title, const std::string& artist) {
    TagRecord record = BlankTagRecord();
    SetTagFieldNulPadded(record, kTagTitle, title);
    SetTagFieldNulPadded(record, kTagArtist, artist);
    return std::string(record.data(), record.size());
}

std::string Gbk(const std::string& text) {
    return win::Utf8ToLegacy(text).value_or("");
}

// A FLAC stream of nothing but its STREAMINFO block (44.1 kHz, stereo, 16 bits).
std::string FlacStream() {
    std::string info = std::string("\x10\x00\x10\x00", 4) + std::string(6, '\0') +
                       std::string("\x0A\xC4\x42\xF0", 4) + std::string(4 + 16, '\0');
    return "fLaC" + std::string("\x80\x00\x00", 3) + static_cast<char>(info.size()) + info;
}

// An Ogg Vorbis stream of its three header packets and no audio.
std::string OggVorbisHeaders() {
    std::string id = std::string("\x01vorbis", 7) + std::string(4, '\0') + '\x02' +
                     std::string("\x44\xAC\x00\x00", 4) + std::string(12, '\0') + '\xB8' + '\x01';
    std::string comment = std::string("\x03vorbis", 7) + std::string(8, '\0') + '\x01';
    std::string setup = std::string("\x05vorbis", 7) + std::string(8, '\0');
    auto packets = [](std::initializer_list<const std::string*> texts) {
        TagLib::ByteVectorList list;
        for (const std::string* t : texts) list.append(TagLib::ByteVector(t->data(), t->size()));
        return list;
    };
    std::string stream;
    int pageNumber = 0;
    // The identification header has a page of its own, the others share the next.
    for (const TagLib::ByteVectorList& group : {packets({&id}), packets({&comment, &setup})}) {
        for (TagLib::Ogg::Page* raw : TagLib::Ogg::Page::paginate(
                 group, TagLib::Ogg::Page::SinglePagePerGroup, 1, pageNumber++)) {
            std::unique_ptr<TagLib::Ogg::Page> page(raw);
            TagLib::ByteVector bytes = page->render();
            stream.append(bytes.data(), bytes.size());
        }
    }
    return stream;
}

struct FileState {
    std::string bytes;
    std::filesystem::file_time_type mtime;
};

FileState StateOf(const std::string& path) {
    return {ReadFile(path), std::filesystem::last_write_time(path)};
}

// Puts the file's modification time in the past, so any write would show.
void Age(const std::string& path) {
    std::filesystem::last_write_time(
        path, std::filesystem::last_write_time(path) - std::chrono::hours(24 * 365 * 10));
}

class SongTagsTest : public ::testing::Test {
  protected:
    velotest::TempDir dir_;
};

TEST_F(SongTagsTest, EachKindOfFileGivesItsTitleAndArtistAndStaysAsItWas) {
    const std::string mp3v2 = dir_.Write("v2.mp3", MpegFrames());
    {
        TagLib::MPEG::File f(mp3v2.c_str());
        f.ID3v2Tag(true)->setTitle(TagLib::String("月亮代表我的心", TagLib::String::UTF8));
        f.ID3v2Tag(true)->setArtist("Teresa Teng");
        ASSERT_TRUE(f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers));
    }
    const std::string flac = dir_.Write("song.flac", FlacStream());
    {
        TagLib::FLAC::File f(flac.c_str());
        ASSERT_TRUE(f.isValid());
        f.xiphComment(true)->setTitle("Flac Title");
        f.xiphComment(true)->setArtist(TagLib::String("歌手", TagLib::String::UTF8));
        ASSERT_TRUE(f.save());
    }
    const std::string ogg = dir_.Write("song.ogg", OggVorbisHeaders());
    {
        TagLib::Ogg::Vorbis::File f(ogg.c_str());
        ASSERT_TRUE(f.isValid());
        f.tag()->setTitle("Ogg Title");
        f.tag()->setArtist("Ogg Artist");
        ASSERT_TRUE(f.save());
    }
    struct Case {
        std::string path;
        SongTags expect;
    } cases[] = {
        {mp3v2, {"月亮代表我的心", "Teresa Teng"}},
        {dir_.Write("v1.mp3", MpegFrames() + Id3v1Record(Gbk("甜蜜蜜"), Gbk("邓丽君"))),
         {"甜蜜蜜", "邓丽君"}},
        {dir_.Write("v1utf8.mp3", MpegFrames() + Id3v1Record("Ünïcode  ", "Ärtist")),
         {"Ünïcode", "Ärtist"}},
        {dir_.Write("latin1.mp3", Id3v23Latin1(Gbk("小城故事"), Gbk("邓丽君")) + MpegFrames()),
         {"小城故事", "邓丽君"}},
        {flac, {"Flac Title", "歌手"}},
        {ogg, {"Ogg Title", "Ogg Artist"}},
        {dir_.Write("untagged.mp3", MpegFrames()), {"", ""}},
        {dir_.Write("notes.txt", "not a song"), {"", ""}},
    };
    for (const Case& c : cases) {
        Age(c.path);
        FileState before = StateOf(c.path);
        SongTags tags = ReadSongTags(c.path);
        EXPECT_EQ(tags.title, c.expect.title) << c.path;
        EXPECT_EQ(tags.artist, c.expect.artist) << c.path;
        FileState after = StateOf(c.path);
        EXPECT_EQ(after.bytes, before.bytes) << c.path;
        EXPECT_EQ(after.mtime, before.mtime) << c.path;
    }
}

// A FIFO would keep an opener waiting for a writer.
TEST_F(SongTagsTest, WhatIsNoRegularFileGivesNoTagsAtOnce) {
    const std::string fifo = dir_.File("pipe.mp3");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, dir_.path().string(), dir_.File("missing.mp3")}) {
        SongTags tags = ReadSongTags(path);
        EXPECT_EQ(tags.title + tags.artist, "") << path;
    }
}

TEST_F(SongTagsTest, GivenTitleAndArtistWinFieldByField) {
    const std::string song =
        dir_.Write("song.mp3", MpegFrames() + Id3v1Record("Tag Title", "Tag Artist"));
    struct Case {
        std::string title, artist;
        SongTags expect;
    } cases[] = {
        {"", "", {"Tag Title", "Tag Artist"}},
        {"Mine", "", {"Mine", "Tag Artist"}},
        {"", "Me", {"Tag Title", "Me"}},
        {"Mine", "Me", {"Mine", "Me"}},
    };
    for (const Case& c : cases) {
        SongTags tags = ReportedSongTags(song, c.title, c.artist);
        EXPECT_EQ(tags.title, c.expect.title) << c.title << "/" << c.artist;
        EXPECT_EQ(tags.artist, c.expect.artist) << c.title << "/" << c.artist;
    }
}

// velo play finds the lyric named after the tags in a lyric folder, and the song file,
// whose only tag is ID3v2, gets no ID3v1 record appended.
TEST_F(SongTagsTest, PlaySearchesByTheSongsTagsUnlessGivenOthers) {
    dir_.Write("settings/winamp.ini",
               "[Velo 歌词同步显示]\nLRC_LRCLIB_URL=\nGC_PATH_NUM=1\nGC_PATH1=000" +
                   dir_.File("lyrics") + "\n");
    const std::string kLyric = "[00:01.00]first line\n[00:02.00]second line\n";
    const std::string tagged = dir_.Write("music/track01.mp3", MpegFrames());
    {
        TagLib::MPEG::File f(tagged.c_str());
        f.ID3v2Tag(true)->setTitle("My Song");
        f.ID3v2Tag(true)->setArtist("The Singer");
        ASSERT_TRUE(f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers));
    }
    Age(tagged);
    const FileState before = StateOf(tagged);
    const std::string byName = dir_.Write("lyrics/The Singer - My Song.lrc", kLyric);
    // Tags are read after the engine has made its own folder current, so velo started
    // by a relative path must still find what it reads them with.
    const std::string relativeVelo =
        std::filesystem::relative(VELO_BIN_DIR "/velo", dir_.path()).string();
    struct Case {
        std::string program;
        std::string args;
        std::string lyric;
    } cases[] = {
        {VELO_BIN_DIR "/velo", "", byName},
        {VELO_BIN_DIR "/velo", "--title 'Other Song'",
         dir_.Write("lyrics/The Singer - Other Song.lrc", kLyric)},
        {relativeVelo, "", byName},
    };
    for (const Case& c : cases) {
        velotest::CommandResult run = velotest::RunCommand(
            "cd " + dir_.path().string() + " && VELO_WINDIR=" + dir_.File("settings") + " " +
            c.program + " play music/track01.mp3 --at 1500 " + c.args + " 2>/dev/null");
        EXPECT_EQ(run.exitCode, 0) << c.program << " " << c.args;
        EXPECT_EQ(run.out, "@1500\ncaption: " + c.lyric + "\n\n*> first line   \nsecond line\n--\n")
            << c.program << " " << c.args;
    }
    const FileState after = StateOf(tagged);
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.mtime, before.mtime);
}

}  // namespace
