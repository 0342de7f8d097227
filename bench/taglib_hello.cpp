// The least a program pays to read a song's title with TagLib: the C++ runtime and
// TagLib loaded and relocated, and one file's tags read. bench/play_startup.py runs it
// beside velo, whose start reads the same tags when no title and artist are given.
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    TagLib::FileRef file(argv[1]);
    if (!file.isNull() && file.tag()) std::printf("%s\n", file.tag()->title().toCString(true));
    return 0;
}
