/*
 * Turns a list of entries into the bytes of a RAR 4 or RAR 5 archive and, on request, writes them
 * to disk. The file data is first dealt out over volumes, and only then is each volume rendered: a
 * signature, a main header, an optional comment, the parts with their headers, and an end header.
 * That order matters because the headers say whether more volumes follow. Headers are built from
 * the inside out, so that sizes and checksums are taken over finished bytes.
 */
#include "tools/rar_writer.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>

namespace rarwrite {

namespace {

// 2024-01-01 00:00:00 as an MS-DOS date and time.
constexpr uint32_t kDosTime = ((2024u - 1980u) << 25) | (1u << 21) | (1u << 16);

uint32_t Crc32(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Low byte first, so 0x1234 becomes 34 12; bits above the lowest 16 are dropped.
void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// RAR 5's variable-length number: seven bits per byte, lowest first, with the top bit set while
// more bytes follow. 300 becomes AC 02. The loop tests at its end so that 0 still gives one byte.
void PutVint(std::string& out, uint64_t v) {
    do {
        uint8_t b = v & 0x7F;
        v >>= 7;
        out += static_cast<char>(v ? (b | 0x80) : b);
    } while (v);
}

uint32_t AttributesOf(const Entry& e) {
    if (e.attributes) return e.attributes;
    return e.directory ? 0x10 : 0x20;
}

// One piece of an entry's data as it lands in one volume.
struct Part {
    // Points into the caller's entry list, which must stay alive and unchanged until the volumes
    // are rendered.
    const Entry* entry;
    std::string data;
    bool splitBefore;
    bool splitAfter;
};

// Deals the entries' data out over volumes of at most volumeData data bytes each.
std::vector<std::vector<Part>> Split(const std::vector<Entry>& entries, size_t volumeData) {
    // One volume exists from the start, so an empty entry list still yields an archive made of
    // headers alone.
    std::vector<std::vector<Part>> volumes(1);
    size_t budget = volumeData ? volumeData : SIZE_MAX;
    for (const Entry& e : entries) {
        // The loop below makes no part for an entry without data, so it gets its part here. It
        // uses no budget and joins the current volume even when that is full.
        if (e.directory || e.data.empty()) {
            volumes.back().push_back({&e, {}, false, false});
            continue;
        }
        size_t done = 0;
        while (done < e.data.size()) {
            // A new volume opens only once there are more bytes to place, so data that exactly
            // fills a volume leaves no empty one behind. With a limit of 10, files of 4 and 15
            // bytes give 4 + 6 in the first volume and 9 in the second.
            if (budget == 0) {
                volumes.emplace_back();
                budget = volumeData;
            }
            size_t n = std::min(budget, e.data.size() - done);
            volumes.back().push_back(
                {&e, e.data.substr(done, n), done > 0, done + n < e.data.size()});
            done += n;
            budget -= n;
        }
    }
    return volumes;
}

// The data CRC a part's header carries: its own bytes while more parts follow, the
// whole file's in the last part.
uint32_t PartCrc(const Part& p) {
    return p.splitAfter ? Crc32(p.data) : Crc32(p.entry->data);
}

// --- RAR 4 ---

// A RAR 4 Unicode name: "?" for each character, a zero byte, then the UTF-16 form as a
// high byte (unused here) and groups of four characters, each group led by a byte of
// four 2-bit codes (2: the character follows as low and high byte).
std::string UnicodeName4(const std::string& utf8) {
    std::vector<uint16_t> units;
    for (size_t i = 0; i < utf8.size();) {
        auto b = static_cast<uint8_t>(utf8[i]);
        // The lead byte gives the sequence length, up to three bytes, which is enough for one
        // UTF-16 unit. E6 99 B4 becomes 0x6674.
        int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
        uint32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : (b & 0x0F);
        for (int k = 1; k < n && i + k < utf8.size(); ++k) c = c << 6 | (utf8[i + k] & 0x3F);
        units.push_back(static_cast<uint16_t>(c));
        i += static_cast<size_t>(n);
    }
    std::string out(units.size(), '?');
    out += '\0';
    out += '\0';
    for (size_t i = 0; i < units.size(); i += 4) {
        size_t n = std::min<size_t>(4, units.size() - i);
        uint8_t codes = 0;
        // The first character's code sits in the top two bits and unused places stay 0: a full
        // group gives 0xAA, a last group of one character 0x80.
        for (size_t k = 0; k < 4; ++k) codes = static_cast<uint8_t>(codes << 2 | (k < n ? 2 : 0));
        out += static_cast<char>(codes);
        for (size_t k = 0; k < n; ++k) Put16(out, units[i + k]);
    }
    return out;
}

// A header whose CRC16 is the low half of the CRC32 of its bytes from the type byte on.
std::string Block4(uint8_t type, uint32_t flags, const std::string& fields) {
    std::string body;
    body += static_cast<char>(type);
    Put16(body, flags);
    // The size counts the whole header: the three bytes already in body, the size field itself,
    // the fields and the CRC in front. The main header's six field bytes thus give 13. Data after
    // the header is not counted.
    Put16(body, static_cast<uint32_t>(body.size() + 2 + fields.size() + 2));
    body += fields;
    std::string out;
    Put16(out, Crc32(body) & 0xFFFF);
    return out + body;
}

std::string FileBlock4(uint8_t type, uint32_t flags, const std::string& name,
                       const std::string& data, size_t unpackedSize, uint32_t crc,
                       uint32_t attributes) {
    std::string f;
    Put32(f, static_cast<uint32_t>(data.size()));
    Put32(f, static_cast<uint32_t>(unpackedSize));
    f += static_cast<char>(2);  // host OS: Win32
    Put32(f, crc);
    Put32(f, kDosTime);
    f += static_cast<char>(20);    // version needed to unpack
    f += static_cast<char>(0x30);  // method: store
    Put16(f, static_cast<uint32_t>(name.size()));
    Put32(f, attributes);
    f += name;
    // 0x8000 tells a reader that the fields begin with the length of the data after the header, so
    // it can skip a block it does not know.
    return Block4(type, flags | 0x8000, f) + data;
}

std::string Volume4(const std::vector<Part>& parts, size_t index, size_t count,
                    const Options& options) {
    // The length is given because the signature ends in a zero byte, which a plain C string would
    // lose.
    std::string out("Rar!\x1a\x07\x00", 7);
    uint32_t mainFlags = 0;
    if (count > 1) mainFlags |= 0x01 | 0x10 | (index == 0 ? 0x100 : 0);
    if (!options.comment.empty()) mainFlags |= 0x02;
    if (options.encryptedHeaders) mainFlags |= 0x80;
    out += Block4(0x73, mainFlags, std::string(6, '\0'));
    if (options.encryptedHeaders) return out + std::string(64, '\x5a');
    if (index == 0 && !options.comment.empty()) {
        const std::string& c = options.comment;
        out += FileBlock4(0x7a, 0, "CMT", c, c.size(), Crc32(c), 0);
    }
    for (const Part& p : parts) {
        const Entry& e = *p.entry;
        // The split flags link a file's parts across volumes. Each part repeats the full unpacked
        // size, while its packed size covers just the bytes in this volume.
        uint32_t flags = (p.splitBefore ? 0x01 : 0) | (p.splitAfter ? 0x02 : 0) |
                         (e.encrypted ? 0x04 : 0) | (e.directory ? 0xE0 : 0) |
                         (e.unicodeName ? 0x200 : 0);
        std::string name = e.unicodeName ? UnicodeName4(e.name) : e.name;
        out += FileBlock4(0x74, flags, name, p.data, e.data.size(), e.directory ? 0 : PartCrc(p),
                          AttributesOf(e));
    }
    return out + Block4(0x7b, index + 1 < count ? 0x01 : 0, {});
}

// --- RAR 5 ---

// A header block: CRC32 of everything after it, the size of what follows the size.
std::string Block5(const std::string& afterSize) {
    // The size leaves out the CRC and itself, but the CRC does cover the size bytes, so the size
    // must be encoded first.
    std::string sized;
    PutVint(sized, afterSize.size());
    sized += afterSize;
    std::string out;
    Put32(out, Crc32(sized));
    return out + sized;
}

std::string FileBlock5(uint32_t type, const std::string& name, const std::string& data,
                       bool directory, size_t unpackedSize, bool splitBefore, bool splitAfter,
                       const std::string* crcOf, uint32_t attributes, bool encrypted) {
    std::string extra;
    if (encrypted) {
        std::string record;
        PutVint(record, 0x01);  // file encryption
        PutVint(record, 0);     // version: AES-256
        PutVint(record, 0);     // flags: no check value
        record += static_cast<char>(15);
        record += std::string(32, '\x11');  // salt and IV
        PutVint(extra, record.size());
        extra += record;
    }
    std::string h;
    PutVint(h, type);
    // libarchive wants the data area even when it is empty, as for a folder.
    uint32_t headerFlags =
        (extra.empty() ? 0 : 0x01) | 0x02 | (splitBefore ? 0x08 : 0) | (splitAfter ? 0x10 : 0);
    PutVint(h, headerFlags);
    // Optional fields are present only when their flag is set: this one with header flag 0x01, the
    // CRC further down with file flag 0x04. Flag and field must change together, or a reader
    // misreads everything after them.
    if (!extra.empty()) PutVint(h, extra.size());
    PutVint(h, data.size());
    PutVint(h, (directory ? 0x01 : 0) | (crcOf ? 0x04 : 0));
    PutVint(h, unpackedSize);
    PutVint(h, attributes);
    if (crcOf) Put32(h, Crc32(*crcOf));
    PutVint(h, 0);  // compression: version 0, store
    PutVint(h, 0);  // host OS: Windows
    PutVint(h, name.size());
    h += name;
    // The extra area closes the header and counts in its size and CRC; the data follows outside
    // both.
    return Block5(h + extra) + data;
}

std::string Volume5(const std::vector<Part>& parts, size_t index, size_t count,
                    const Options& options) {
    std::string out("Rar!\x1a\x07\x01\x00", 8);
    std::string main;
    PutVint(main, 1);
    PutVint(main, 0);
    if (count > 1) {
        // 0x01 marks a volume and 0x02 announces a volume number. The first volume carries no
        // number; the second says 1.
        PutVint(main, index > 0 ? 0x03 : 0x01);
        if (index > 0) PutVint(main, index);
    } else {
        PutVint(main, 0);
    }
    out += Block5(main);
    if (index == 0 && !options.comment.empty()) {
        const std::string& c = options.comment;
        out += FileBlock5(3, "CMT", c, false, c.size(), false, false, &c, 0, false);
    }
    for (const Part& p : parts) {
        const Entry& e = *p.entry;
        // The same choice as PartCrc, but a folder leaves the CRC field out, where RAR 4 stores 0.
        const std::string* crcOf = e.directory ? nullptr : p.splitAfter ? &p.data : &e.data;
        out += FileBlock5(2, e.name, p.data, e.directory, e.data.size(), p.splitBefore,
                          p.splitAfter, crcOf, AttributesOf(e), e.encrypted);
    }
    std::string end;
    PutVint(end, 5);
    PutVint(end, 0);
    PutVint(end, index + 1 < count ? 0x01 : 0);
    return out + Block5(end);
}

}  // namespace

// Any version other than 5 gives the RAR 4 layout. The result holds at least one volume, even
// without entries.
std::vector<std::string> Build(const std::vector<Entry>& entries, const Options& options) {
    std::vector<std::vector<Part>> volumes = Split(entries, options.volumeData);
    std::vector<std::string> out;
    for (size_t i = 0; i < volumes.size(); ++i) {
        out.push_back(options.version == 5 ? Volume5(volumes[i], i, volumes.size(), options)
                                           : Volume4(volumes[i], i, volumes.size(), options));
    }
    return out;
}

std::string VolumeName(const std::string& path, size_t index, size_t count) {
    if (count <= 1) return path;
    std::string stem = path;
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".rar") == 0) {
        stem.resize(stem.size() - 4);
    }
    // Names count from 1 and are padded with zeros so that they sort in volume order: index 0 of
    // 12 for "a.rar" is "a.part01.rar".
    std::string number = std::to_string(index + 1);
    size_t width = std::to_string(count).size();
    return stem + ".part" + std::string(width - std::min(width, number.size()), '0') + number +
           ".rar";
}

std::vector<std::string> Write(const std::string& path, const std::vector<Entry>& entries,
                               const Options& options) {
    std::vector<std::string> volumes = Build(entries, options);
    std::vector<std::string> written;
    for (size_t i = 0; i < volumes.size(); ++i) {
        std::string name = VolumeName(path, i, volumes.size());
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out << volumes[i];
        // Flushing here brings out a write error, such as a full disk, while it can still be
        // reported. Volumes written before the failure stay on disk.
        if (!out.flush()) return {};
        written.push_back(name);
    }
    return written;
}

}  // namespace rarwrite
