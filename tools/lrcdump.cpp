// Prints a lyric file as the engine parses it: one line per timed line.
#include <cstdio>

#include "engine/base/byte_buffer.h"
#include "engine/lyric/lrc_document.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: velo-lrcdump FILE.lrc\n");
        return 2;
    }
    ByteBuffer file;
    if (file.LoadFromFile(argv[1], 0, 0) <= 0) return 1;
    LrcDocument doc;
    int n = ParseLrc(doc, file.Data(), file.Size());
    printf("%s: %d lines, offset %d ms\n", argv[1], n, doc.offsetMs);
    for (int i = 0; i < doc.lineCount; ++i) {
        int t = doc.lines[i].timeMs;
        printf("[%02d:%02d.%02d] %7d ms  %s\n", t / 60000, t / 1000 % 60, t / 10 % 100, t,
               doc.lines[i].text);
    }
    return n > 0 ? 0 : 1;
}
