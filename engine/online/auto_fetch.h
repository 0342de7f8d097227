// The online lyric sources as the song-change flow asks them when nothing local was
// found: each looks the song up and downloads the best lyric it offers.
#pragma once

#include <cstddef>

#include "engine/base/byte_buffer.h"

// Each fills lyric with the downloaded bytes and sourceName (sourceSize bytes) with
// the address they came from. Returns -1 when the title is empty, -2 when no
// connection could be made, else the lyric's size (0 when nothing was downloaded).
int AutoFetchXmlService(char* sourceName, size_t sourceSize, const char* artist, const char* title,
                        ByteBuffer& lyric);
int AutoFetchQueryService(char* sourceName, size_t sourceSize, const char* artist,
                          const char* title, ByteBuffer& lyric);
int AutoFetchLrclib(char* sourceName, size_t sourceSize, const char* artist, const char* title,
                    ByteBuffer& lyric);
