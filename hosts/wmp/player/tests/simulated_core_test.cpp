/*
 * Exercises the simulated core through the COM tables that plug-ins call, and sets its state
 * through SimulatedCore. Sink records events in a log shared by a test's sinks, which shows the
 * order of delivery, and its alive flag shows the moment its last reference goes. PointOf obtains
 * the connection point as a plug-in would, by way of the core's container interface. Reference
 * counts matter throughout: tests often drop their own reference so that only the core's remains.
 */
#include "hosts/wmp/player/simulated_core.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hosts/wmp/common/events_sink.h"
#include "platform/com/automation.h"
#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/com/object.h"

namespace {

// A plug-in's event sink that writes what it gets into a shared log and may act
// during an event; alive tells when its last reference went.
class Sink : public com::Object {
  public:
    // log and alive are kept by reference and must outlive the sink, whose destructor still writes
    // alive.
    Sink(std::string name, std::vector<std::string>& log, bool& alive)
        : name_(std::move(name)),
          log_(log),
          alive_(alive),
          face_(this, &EventsSlots<Sink>::kTable) {
        alive_ = true;
    }
    ~Sink() override { alive_ = false; }

    void OnOpenStateChange(LONG state) {
        log_.push_back(name_ + " open " + std::to_string(state));
        // The entry is logged first, so it is there even if the action removes this sink. The
        // action is itself a member, and would be destroyed while running if the event's sender
        // held no reference.
        if (during) during();
    }
    void OnKeyPress(SHORT key) { log_.push_back(name_ + " key " + std::to_string(key)); }
    // The cast holds because the events table begins with the IUnknown slots.
    IUnknown* unknown() { return reinterpret_cast<IUnknown*>(face_.get()); }

    std::function<void()> during;

  private:
    void* Find(const IID& iid) override {
        return iid == IID_IUnknown || iid == IID_IWMPEvents ? face_.get() : nullptr;
    }
    std::string name_;
    std::vector<std::string>& log_;
    bool& alive_;
    com::Face<IWMPEvents, Sink> face_;
};

// The pointer returned owns a reference, so the point stays live while the caller keeps it. It is
// empty if the core offers no container.
com::ComPtr<IConnectionPoint> PointOf(IWMPCore* core) {
    com::ComPtr<IConnectionPoint> point;
    auto container = com::ComPtr(core).As<IConnectionPointContainer>(IID_IConnectionPointContainer);
    if (container) {
        EXPECT_EQ(
            container->lpVtbl->FindConnectionPoint(container.get(), &IID_IWMPEvents, point.Out()),
            S_OK);
    }
    return point;
}

// Made with one reference, which the test hands to the connection point and then drops.
Sink* MakeSink(std::string name, std::vector<std::string>& log, bool& alive) {
    return std::make_unique<Sink>(std::move(name), log, alive).release();
}

TEST(SimulatedCore, AdviseKeepsTheSinkUnderACookieFromOneUntilUnadvise) {
    SimulatedCore player;
    com::ComPtr<IConnectionPoint> point = PointOf(player.core());
    ASSERT_TRUE(point);
    std::vector<std::string> log;
    bool firstAlive = false, secondAlive = false;
    Sink* first = MakeSink("first", log, firstAlive);
    Sink* second = MakeSink("second", log, secondAlive);

    DWORD cookie = 0;
    ASSERT_EQ(point->lpVtbl->Advise(point.get(), first->unknown(), &cookie), S_OK);
    EXPECT_EQ(cookie, 1u);
    ASSERT_EQ(point->lpVtbl->Advise(point.get(), second->unknown(), &cookie), S_OK);
    EXPECT_EQ(cookie, 2u);
    // From here the connection's references are the only ones, so the flags show what Advise and
    // Unadvise do.
    first->Release();
    second->Release();
    EXPECT_TRUE(firstAlive && secondAlive) << "the point holds a reference";
    EXPECT_EQ(player.SinkCount(), 2u);

    EXPECT_EQ(point->lpVtbl->Unadvise(point.get(), 1), S_OK);
    EXPECT_FALSE(firstAlive);
    EXPECT_TRUE(secondAlive);
    // 1 was just removed, 0 is not a cookie the core has given, and 3 has not been given yet.
    for (DWORD unknown : {1u, 0u, 3u}) {
        EXPECT_EQ(point->lpVtbl->Unadvise(point.get(), unknown), CONNECT_E_NOCONNECTION) << unknown;
    }

    // Asked for again, the point still knows its sinks and goes on counting.
    point.Reset();
    // The Reset dropped the only reference, so this is a new point object; cookie 3 below shows
    // that the count lives outside it.
    point = PointOf(player.core());
    bool thirdAlive = false;
    // The test keeps its own reference to this sink, so removing cookie 3 does not destroy it.
    com::ComPtr<IUnknown> third =
        com::ComPtr<IUnknown>::Adopt(MakeSink("third", log, thirdAlive)->unknown());
    ASSERT_EQ(point->lpVtbl->Advise(point.get(), third.get(), &cookie), S_OK);
    EXPECT_EQ(cookie, 3u);
    EXPECT_EQ(point->lpVtbl->Unadvise(point.get(), 2), S_OK);
    EXPECT_FALSE(secondAlive);
    EXPECT_EQ(point->lpVtbl->Unadvise(point.get(), 3), S_OK);
    EXPECT_EQ(player.SinkCount(), 0u);
}

TEST(SimulatedCore, ConnectionPointRefusesWhatItCannotServe) {
    SimulatedCore player;
    auto container =
        com::ComPtr(player.core()).As<IConnectionPointContainer>(IID_IConnectionPointContainer);
    ASSERT_TRUE(container);
    com::ComPtr<IConnectionPoint> point;
    EXPECT_EQ(
        container->lpVtbl->FindConnectionPoint(container.get(), &IID_IWMPEffects, point.Out()),
        CONNECT_E_NOCONNECTION);
    EXPECT_FALSE(point);

    point = PointOf(player.core());
    ASSERT_TRUE(point);
    IID iid{};
    EXPECT_EQ(point->lpVtbl->GetConnectionInterface(point.get(), &iid), S_OK);
    EXPECT_EQ(iid, IID_IWMPEvents);
    com::ComPtr<IConnectionPointContainer> back;
    ASSERT_EQ(point->lpVtbl->GetConnectionPointContainer(point.get(), back.Out()), S_OK);
    // The same pointer comes back because the core has a single container face.
    EXPECT_EQ(back.get(), container.get());

    // An object without the events interface is no sink.
    DWORD cookie = 7;
    EXPECT_EQ(
        point->lpVtbl->Advise(point.get(), reinterpret_cast<IUnknown*>(player.core()), &cookie),
        CONNECT_E_CANNOTCONNECT);
    // The 7 from before the call is gone: a refusal clears the cookie too.
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(point->lpVtbl->Advise(point.get(), nullptr, &cookie), E_POINTER);
    EXPECT_EQ(player.SinkCount(), 0u);
}

TEST(SimulatedCore, EventsReachSinksInOrderEvenWhenOneUnadvisesDuringAnEvent) {
    SimulatedCore player;
    com::ComPtr<IConnectionPoint> point = PointOf(player.core());
    std::vector<std::string> log;
    bool aliveA = false, aliveB = false, aliveC = false;
    Sink* a = MakeSink("a", log, aliveA);
    Sink* b = MakeSink("b", log, aliveB);
    Sink* c = MakeSink("c", log, aliveC);
    // Filled with 1, 2 and 3 in the order a, b, c; the actions below read them when the event
    // runs.
    DWORD cookies[3] = {};
    Sink* sinks[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(point->lpVtbl->Advise(point.get(), sinks[i]->unknown(), &cookies[i]), S_OK);
        sinks[i]->Release();
    }

    // a takes b off before b's turn; c takes itself off, dropping its last reference
    // outside the core while it is still being called.
    a->during = [&] { point->lpVtbl->Unadvise(point.get(), cookies[1]); };
    c->during = [&] { point->lpVtbl->Unadvise(point.get(), cookies[2]); };
    player.FireOpenStateChange(wmposMediaOpen);
    // wmposMediaOpen is 13. b has no entry because its cookie was gone when its turn came, and c
    // was still reached after the list had shrunk.
    EXPECT_EQ(log, (std::vector<std::string>{"a open 13", "c open 13"}));
    EXPECT_FALSE(aliveB);
    EXPECT_FALSE(aliveC);

    log.clear();
    player.FireKeyPress('+');
    // '+' has the character code 43, and a is the one sink left.
    EXPECT_EQ(log, std::vector<std::string>{"a key 43"});
    point->lpVtbl->Unadvise(point.get(), cookies[0]);
    EXPECT_FALSE(aliveA);
}

TEST(SimulatedCore, MediaAnswersItsTextsAndAttributesWithoutRegardToCase) {
    SimulatedCore player;
    // The non-ASCII title also checks that UTF-8 text survives the way into a BSTR and back.
    player.SetMedia(MediaItem{"/music/song.mp3", "song", {{"Title", "歌"}, {"Author", "Someone"}}});
    com::ComPtr<IWMPMedia> media;
    ASSERT_EQ(player.core()->lpVtbl->get_currentMedia(player.core(), media.Out()), S_OK);
    ASSERT_TRUE(media);
    // The item stays as it was handed out.
    player.SetMedia(MediaItem{"/music/other.mp3", "other", {}});

    com::Bstr text;
    ASSERT_EQ(media->lpVtbl->get_sourceURL(media.get(), text.Out()), S_OK);
    EXPECT_EQ(text.Utf8(), "/music/song.mp3");
    ASSERT_EQ(media->lpVtbl->get_name(media.get(), text.Out()), S_OK);
    EXPECT_EQ(text.Utf8(), "song");

    struct Case {
        const char* name;
        const char* expect;
    };
    // The first three names match in differing case; "Album" and the empty name are not among the
    // attributes and must succeed with an empty text.
    for (const Case& c : {Case{"Title", "歌"}, Case{"TITLE", "歌"}, Case{"author", "Someone"},
                          Case{"Album", ""}, Case{"", ""}}) {
        com::Bstr name(c.name);
        ASSERT_EQ(media->lpVtbl->getItemInfo(media.get(), name.get(), text.Out()), S_OK) << c.name;
        // Even an empty answer has to be an allocated string, so that a plug-in can read it
        // without a null check.
        EXPECT_NE(text.get(), nullptr) << c.name;
        EXPECT_EQ(text.Utf8(), c.expect) << c.name;
    }
}

TEST(SimulatedCore, NothingOpenGivesNoPositionNoMediaAndNoControls) {
    SimulatedCore player;
    IWMPCore* core = player.core();
    com::ComPtr<IWMPControls> controls;
    ASSERT_EQ(core->lpVtbl->get_controls(core, controls.Out()), S_OK);
    ASSERT_TRUE(controls);
    double seconds = -1;
    EXPECT_TRUE(FAILED(controls->lpVtbl->get_currentPosition(controls.get(), &seconds)));
    // The controls obtained before this call must see the new position, since they share the
    // player's state.
    player.SetPosition(12.5);
    EXPECT_EQ(controls->lpVtbl->get_currentPosition(controls.get(), &seconds), S_OK);
    EXPECT_EQ(seconds, 12.5);

    com::ComPtr<IWMPMedia> media;
    EXPECT_EQ(core->lpVtbl->get_currentMedia(core, media.Out()), S_OK);
    EXPECT_FALSE(media);

    player.SetControlsAvailable(false);
    // The call has to overwrite the pointer with null, although it succeeds.
    EXPECT_EQ(core->lpVtbl->get_controls(core, controls.Out()), S_OK);
    EXPECT_FALSE(controls);

    com::Bstr url;
    // Stands for the slots the simulated core does not serve.
    EXPECT_EQ(core->lpVtbl->get_URL(core, url.Out()), E_NOTIMPL);
}

TEST(SimulatedCore, APlugInsReferenceOutlivesThePlayer) {
    com::ComPtr<IWMPCore> kept;
    com::ComPtr<IConnectionPoint> point;
    {
        SimulatedCore player;
        player.SetPosition(3.0);
        // Adds a reference, as a plug-in must for a core it keeps; core() itself adds none.
        kept = com::ComPtr(player.core());
        point = PointOf(player.core());
    }
    com::ComPtr<IWMPControls> controls;
    // The player is gone, but the kept core still holds the state, including the position 3.0 set
    // before.
    ASSERT_EQ(kept->lpVtbl->get_controls(kept.get(), controls.Out()), S_OK);
    double seconds = 0;
    EXPECT_EQ(controls->lpVtbl->get_currentPosition(controls.get(), &seconds), S_OK);
    EXPECT_EQ(seconds, 3.0);
    // No sink was advised, so cookie 1 is unknown; the point must still reach the list to say so.
    EXPECT_EQ(point->lpVtbl->Unadvise(point.get(), 1), CONNECT_E_NOCONNECTION);
}

}  // namespace
