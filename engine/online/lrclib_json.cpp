#include "engine/online/lrclib_json.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace {

using nlohmann::json;

// Records lie at most one level below the answer and their fields one below them;
// the bound stops a hostile answer from nesting as deep as its bytes allow.
constexpr int kMaxDepth = 16;

enum class Field { kNone, kId, kArtist, kTitle, kAlbum, kDuration, kSynced };

Field FieldNamed(std::string_view key) {
    static constexpr std::pair<std::string_view, Field> kFields[] = {
        {"id", Field::kId},
        {"artistName", Field::kArtist},
        {"trackName", Field::kTitle},
        {"albumName", Field::kAlbum},
        {"duration", Field::kDuration},
        {"syncedLyrics", Field::kSynced},
    };
    for (const auto& [name, field] : kFields) {
        if (name == key) return field;
    }
    return Field::kNone;
}

// Collects records as the parser meets them, keeping only the fields Velo uses, so an
// answer costs no more memory than those fields. A field given twice keeps its last
// value; a value of the wrong type clears it.
class RecordReader final : public nlohmann::json_sax<json> {
  public:
    // recordDepth: 1 when records are the elements of the answer's array, 0 when the
    // answer is one record.
    explicit RecordReader(int recordDepth) : recordDepth_(recordDepth) {}

    std::vector<LrclibEntry> records;

    bool null() override { return Value(nullptr); }
    bool boolean(bool) override { return Value(nullptr); }
    bool number_integer(number_integer_t n) override { return Number(static_cast<double>(n), n); }
    bool number_unsigned(number_unsigned_t n) override {
        return Number(static_cast<double>(n), n <= static_cast<number_unsigned_t>(INT64_MAX)
                                                  ? static_cast<int64_t>(n)
                                                  : -1);
    }
    bool number_float(number_float_t n, const string_t&) override { return Number(n, -1); }
    bool string(string_t& text) override { return Value(&text); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override {
        const bool isRecord = depth_ == recordDepth_ && (recordDepth_ == 0 || topIsArray_);
        if (!Open()) return false;
        if (isRecord) {
            inRecord_ = true;
            current_ = LrclibEntry{};
        }
        return true;
    }
    bool end_object() override {
        --depth_;
        if (inRecord_ && depth_ == recordDepth_) {
            inRecord_ = false;
            records.push_back(std::move(current_));
        }
        return true;
    }
    bool start_array(std::size_t) override {
        if (depth_ == 0) topIsArray_ = true;
        return Open();
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool key(string_t& name) override {
        field_ = InFields() ? FieldNamed(name) : Field::kNone;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    bool InFields() const { return inRecord_ && depth_ == recordDepth_ + 1; }

    // A container begins: as a field's value it is of the wrong type.
    bool Open() {
        if (InFields()) Value(nullptr);
        return ++depth_ <= kMaxDepth;
    }

    // A number: duration takes any, id only a whole one from 0 that fits (else -1).
    bool Number(double value, int64_t whole) {
        if (InFields() && field_ == Field::kDuration) {
            current_.duration = value;
            field_ = Field::kNone;
            return true;
        }
        if (InFields() && field_ == Field::kId) {
            current_.id = whole >= 0 ? whole : -1;
            field_ = Field::kNone;
            return true;
        }
        return Value(nullptr);
    }

    // A value other than a number; text is null when it is not a string.
    bool Value(std::string* text) {
        if (!InFields()) return true;
        std::string* target = nullptr;
        switch (field_) {
            case Field::kArtist:
                target = &current_.artist;
                break;
            case Field::kTitle:
                target = &current_.title;
                break;
            case Field::kAlbum:
                target = &current_.album;
                break;
            case Field::kSynced:
                target = &current_.synced;
                break;
            case Field::kId:
                current_.id = -1;
                break;
            case Field::kDuration:
                current_.duration = 0;
                break;
            case Field::kNone:
                break;
        }
        if (target) {
            if (text) {
                *target = std::move(*text);
            } else {
                target->clear();
            }
        }
        field_ = Field::kNone;
        return true;
    }

    const int recordDepth_;
    int depth_ = 0;
    bool topIsArray_ = false;
    bool inRecord_ = false;
    Field field_ = Field::kNone;
    LrclibEntry current_;
};

std::vector<LrclibEntry> Read(std::string_view text, int recordDepth) {
    try {
        RecordReader reader(recordDepth);
        if (!json::sax_parse(text.begin(), text.end(), &reader)) return {};
        return std::move(reader.records);
    } catch (...) {
        // Out of memory: the answer is dropped like a malformed one.
        return {};
    }
}

}  // namespace

std::vector<LrclibEntry> ReadLrclibSearch(std::string_view text) {
    return Read(text, 1);
}

std::optional<LrclibEntry> ReadLrclibRecord(std::string_view text) {
    std::vector<LrclibEntry> records = Read(text, 0);
    if (records.size() != 1) return std::nullopt;
    return std::move(records.front());
}

std::string DescribeLrclibEntry(const LrclibEntry& entry) {
    // Also false for NaN; the upper bound keeps the rounding in range.
    const long long seconds =
        entry.duration >= 0 && entry.duration < 1e9 ? std::llround(entry.duration) : 0;
    char length[32];
    snprintf(length, sizeof length, "%lld:%02lld", seconds / 60, seconds % 60);
    return entry.artist + " - " + entry.title + " (" + entry.album + ", " + length + ")";
}
