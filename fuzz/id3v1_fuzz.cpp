// A song file of any bytes: the stack of ID3v1 records at its end counted and read,
// each field decoded, and records written back only where records are.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/reader_sandbox.h"
#include "platform/win/codepage.h"
#include "tag/tag_record.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::Sandbox();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = fuzzing::Sandbox().Write("song.mp3", bytes);

    const int count = CountStackedRecords(path);
    const int blocks =
        static_cast<int>(std::min<size_t>(size / kTagRecordSize, kMaxStackedRecords));
    FUZZ_CHECK(count >= 0 && count <= blocks);
    for (int k = 1; k <= count + 1 && k <= kMaxStackedRecords; ++k) {
        TagRecord record;
        record.fill('\x7f');
        const bool read = ReadTagRecord(path, k, record);
        FUZZ_CHECK(read == (k <= count));
        if (!read) {
            FUZZ_CHECK(
                std::all_of(record.begin(), record.end(), [](char c) { return c == '\x7f'; }));
            continue;
        }
        FUZZ_CHECK(memcmp(record.data(), bytes.data() + size - size_t{kTagRecordSize} * k,
                          kTagRecordSize) == 0);
        for (int field = 0; field < kTagFieldCount; ++field) {
            const std::string text = GetTagField(record, field);
            FUZZ_CHECK(win::IsValidUtf8(text));
            FUZZ_CHECK(text.find('\0') == std::string::npos);
            FUZZ_CHECK(text.empty() || text.back() != ' ');
            // Stored again it reads back whole when it fits, else cut to a prefix.
            TagRecord copy = record;
            SetTagFieldNulPadded(copy, field, text);
            const std::string again = GetTagField(copy, field);
            FUZZ_CHECK(std::string_view(text).substr(0, again.size()) == again);
            if (text.size() <= static_cast<size_t>(kTagFieldWidths[field]))
                FUZZ_CHECK(again == text);
        }
        FUZZ_CHECK(GetTagField(record, -1).empty() && GetTagField(record, kTagFieldCount).empty());
    }

    // Writing a record back where one is changes nothing; anywhere else is refused.
    if (count > 0) {
        TagRecord last;
        FUZZ_CHECK(ReadTagRecord(path, 1, last));
        FUZZ_CHECK(WriteTagRecord(path, 1, last));
    }
    if (count < kMaxStackedRecords) FUZZ_CHECK(!WriteTagRecord(path, count + 1, BlankTagRecord()));
    FUZZ_CHECK(velotest::ReadFile(path) == bytes);
    return 0;
}
