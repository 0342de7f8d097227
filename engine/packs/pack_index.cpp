#include "engine/packs/pack_index.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/base/text_field.h"
#include "engine/packs/pack_index_internal.h"
#include "engine/packs/pack_support.h"
#include "engine/packs/rar_pack.h"
#include "engine/packs/wildcard.h"
#include "engine/packs/zip_pack.h"
#include "engine/settings/settings_state.h"
#include "tag/tag_record.h"
#include "platform/win/codepage.h"

namespace packs {

void PackIndex::AddSource(const std::string& source) {
    sources_.push_back(source);
}

bool PackIndex::Add(std::string_view name) {
    constexpr size_t kBlock = size_t{1} << 20;
    if (sources_.empty() || name.size() > kBlock || size_ >= UINT32_MAX) return false;
    if (blocks_.empty() || kBlock - blockUsed_ < name.size()) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
        blockUsed_ = 0;
    }
    char* at = blocks_.back().get() + blockUsed_;
    memcpy(at, name.data(), name.size());
    blockUsed_ += name.size();
    if ((size_ & (kChunk - 1)) == 0)
        chunks_.push_back(std::make_unique_for_overwrite<Entry[]>(kChunk));
    chunks_.back()[size_ & (kChunk - 1)] = {at, static_cast<uint32_t>(name.size()),
                                            static_cast<uint32_t>(sources_.size() - 1)};
    ++size_;
    return true;
}

bool IsLyricEntry(std::string_view name) {
    static const WildcardPattern kLyric("*.LRC", true);
    return !name.empty() && name.back() != '/' && kLyric.Matches(name);
}

int BuildPackIndex(const std::vector<std::string>& searchList, PackIndex& index,
                   const std::atomic<bool>* cancelled) {
    const size_t before = index.size();
    auto keep = [&](std::string_view name) {
        if (cancelled && cancelled->load(std::memory_order_relaxed)) return false;
        return !IsLyricEntry(name) || index.Add(name);
    };
    for (const std::string& entry : searchList) {
        if (cancelled && cancelled->load()) break;
        if (entry.size() < 3 || (entry[0] != 'z' && entry[0] != 'r')) continue;
        index.AddSource(entry);
        if (entry[0] == 'z') {
            ListZipPack(entry.substr(3), keep);
        } else {
            ListRarPack(entry.substr(3), keep);
        }
    }
    return static_cast<int>(index.size() - before);
}

namespace {

using namespace std::chrono_literals;

// How long a search sleeps between looks at the flag, pumping one message after each.
constexpr auto kReadyPoll = 300ms;

// One worker builds one index at a time. A build request while one runs abandons it
// (the next entry it lists sees the flag) and the worker starts over from the newer
// list; only the build of the latest request is published. Each build fills an index
// of its own and hands it over whole, so a search holds either the complete old index
// or the complete new one, never one being filled.
class Indexer {
  public:
    ~Indexer() {
        {
            std::lock_guard lock(m_);
            stopping_ = true;
            superseded_ = true;
        }
        wake_.notify_all();
        if (worker_.joinable()) worker_.join();
    }

    void Start(std::vector<std::string> searchList) {
        std::lock_guard lock(m_);
        request_ = std::move(searchList);
        superseded_ = true;
        ready_.store(false);
        if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
        wake_.notify_all();
    }

    void Reset() {
        std::lock_guard lock(m_);
        request_.reset();
        superseded_ = true;
        ready_.store(false);
        index_ = std::make_shared<const PackIndex>();
    }

    bool Ready() const { return ready_.load(); }

    // Waits until the index is complete, pumping the calling thread's messages. An
    // index that no build is filling counts as complete: a host that never attached
    // (or whose engine is switched off) must not wait for ever.
    std::shared_ptr<const PackIndex> WaitForIndex() {
        std::unique_lock lock(m_);
        auto settled = [this] { return ready_.load() || !(request_.has_value() || building_); };
        while (!settled()) {
            readyChanged_.wait_for(lock, kReadyPoll, settled);
            if (settled()) break;
            lock.unlock();
            PumpOneMessage();
            lock.lock();
        }
        return index_;
    }

  private:
    void Run() {
        std::unique_lock lock(m_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || request_.has_value(); });
            if (stopping_) return;
            std::vector<std::string> list = std::move(*request_);
            request_.reset();
            superseded_ = false;
            building_ = true;
            lock.unlock();
            auto built = std::make_shared<PackIndex>();
            BuildPackIndex(list, *built, &superseded_);
            lock.lock();
            building_ = false;
            if (superseded_ || stopping_) {
                readyChanged_.notify_all();
                continue;
            }
            index_ = std::move(built);
            ready_.store(true);
            readyChanged_.notify_all();
        }
    }

    std::mutex m_;
    std::condition_variable wake_;
    std::condition_variable readyChanged_;
    std::optional<std::vector<std::string>> request_;
    std::atomic<bool> superseded_{false};
    bool stopping_ = false;
    bool building_ = false;
    // The hand-over: true only while index_ is the complete index of the latest request.
    std::atomic<bool> ready_{false};
    std::shared_ptr<const PackIndex> index_ = std::make_shared<const PackIndex>();
    std::thread worker_;
};

Indexer& TheIndexer() {
    static Indexer indexer;
    return indexer;
}

void TrimEnd(std::string& s) {
    size_t end = s.find_last_not_of(" \t\r\n");
    s.erase(end == std::string::npos ? 0 : end + 1);
}

}  // namespace

bool IndexReady() {
    return TheIndexer().Ready();
}

void ResetIndex() {
    TheIndexer().Reset();
}

}  // namespace packs

void StartPackIndexBuild() {
    std::vector<std::string> packsOnly;
    for (const std::string& entry : settings::State().searchList) {
        if (!entry.empty() && (entry[0] == 'z' || entry[0] == 'r')) packsOnly.push_back(entry);
    }
    StartPackIndexBuild(std::move(packsOnly));
}

void StartPackIndexBuild(std::vector<std::string> searchList) {
    packs::TheIndexer().Start(std::move(searchList));
}

int SearchPackIndex(const char* record, CandidateList& candidates) {
    std::shared_ptr<const packs::PackIndex> index = packs::TheIndexer().WaitForIndex();
    TagRecord fields;
    std::copy_n(record, fields.size(), fields.begin());
    std::string title = GetTagField(fields, kTagTitle);
    std::string artist = GetTagField(fields, kTagArtist);
    packs::TrimEnd(title);
    title = std::string(WithoutTrackNumber(title));
    packs::TrimEnd(artist);
    if (title.empty()) return 0;

    const WildcardPattern titlePattern("*" + title + "*.LRC", true);
    const WildcardPattern artistPattern("*" + artist + "*", true);
    const WildcardPattern hyphen("*-*", true);
    std::vector<size_t> titleOnly;
    int added = 0;
    for (size_t k = 0; k < index->size(); ++k) {
        std::string_view name = index->Name(k);
        if (!titlePattern.Matches(name)) continue;
        titleOnly.push_back(k);
        if (artistPattern.Matches(name)) {
            candidates.push_back(index->Source(k));
            candidates.emplace_back(name);
            ++added;
        }
    }
    if (added > 0) return added;
    // Without an artist match, only names that carry no artist part.
    for (size_t k : titleOnly) {
        std::string_view name = index->Name(k);
        if (hyphen.Matches(name)) continue;
        candidates.push_back(index->Source(k));
        candidates.emplace_back(name);
        ++added;
    }
    return added;
}

int VisitPackIndex(
    const std::function<void(const std::string& source, std::string_view name)>& visit) {
    std::shared_ptr<const packs::PackIndex> index = packs::TheIndexer().WaitForIndex();
    for (size_t k = 0; k < index->size(); ++k) visit(index->Source(k), index->Name(k));
    return static_cast<int>(index->size());
}
