/*
 * Serves plug-ins a small part of the player's COM interfaces from one shared PlayerState.
 * SimulatedCore changes that state and fires events; Core hands out Controls, Media and Point
 * objects on request. Controls and Point share the state and so follow later changes, while Media
 * holds a copy. Sinks reach the state through Point::Advise, and Impl::Fire calls them from there.
 * Each object that needs the state holds a shared_ptr to it, so references kept by plug-ins go on
 * working after SimulatedCore is destroyed.
 */
#include "hosts/wmp/player/simulated_core.h"

#include <algorithm>

#include "platform/com/automation.h"
#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/com/object.h"
#include "platform/win/ascii_case.h"

namespace {

// What the player shows its plug-ins. The objects handed out share it, so that it
// outlives the player while a plug-in still holds one of them.
struct PlayerState {
    // Without a value, get_currentPosition fails; 0.0 is a real position at the start of a song.
    std::optional<double> position;
    std::optional<MediaItem> media;
    bool controlsAvailable = true;

    // One advised connection. Its reference keeps the plug-in's sink alive until Unadvise or the
    // end of the state.
    struct Sink {
        DWORD cookie;
        com::ComPtr<IWMPEvents> events;
    };
    // Kept in the order of advising, which is also the order of delivery; removing an entry keeps
    // the rest in order.
    std::vector<Sink> sinks;
    // Counts on in the state and not in the point, so a point made anew does not repeat a cookie a
    // plug-in still holds.
    DWORD nextCookie = 1;
    // Set by Point's constructor and cleared by its destructor. A counted reference here would
    // form a cycle, since the point holds this state, and neither would ever be freed.
    IConnectionPoint* point = nullptr;  // the live point, not counted
};

// The caller owns the BSTR written to out and has to free it. A null string from the conversion is
// taken as a failed allocation.
HRESULT CopyText(const std::string& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = com::BstrFromUtf8(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Slots of interfaces the simulated player does not serve.
template <typename Interface, typename... Args>
HRESULT VELO_STDCALL NotImplemented(Interface*, Args...) {
    // The argument types are deduced from the slot being filled, so one template serves every
    // signature. Output arguments are left as the caller set them.
    return E_NOTIMPL;
}
template <typename Interface>
HRESULT VELO_STDCALL NoTypeInfo(Interface*, UINT* count) {
    // Zero tells an IDispatch caller that there is no type information to ask for.
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

// A media item as it was when the plug-in asked for it.
class Media : public com::Object {
  public:
    // The item is taken by value and moved in, so a later SetMedia leaves this object's texts as
    // they were.
    explicit Media(MediaItem item) : item_(std::move(item)), face_(this, &kTable) {}

  private:
    using Self = com::Face<IWMPMedia, Media>;
    using Slots = com::UnknownSlots<Media, IWMPMedia>;

    // The three ids share one pointer because the IWMPMedia table begins with the slots of
    // IDispatch, and that one with those of IUnknown.
    void* Find(const IID& iid) override {
        return iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IWMPMedia ? face_.get()
                                                                                   : nullptr;
    }
    static HRESULT VELO_STDCALL SourceUrl(IWMPMedia* self, BSTR* url) {
        return CopyText(Self::Of(self)->item_.url, url);
    }
    static HRESULT VELO_STDCALL Name(IWMPMedia* self, BSTR* name) {
        return CopyText(Self::Of(self)->item_.name, name);
    }
    // The first matching name wins if a name occurs twice. A name that is not listed succeeds with
    // an empty text, so plug-ins need not treat a missing tag as an error.
    static HRESULT VELO_STDCALL ItemInfo(IWMPMedia* self, BSTR name, BSTR* value) {
        std::string wanted = com::Utf8FromBstr(name);
        for (const auto& [key, text] : Self::Of(self)->item_.attributes) {
            if (win::AsciiEqualFolded(key, wanted)) return CopyText(text, value);
        }
        return CopyText("", value);
    }

    // Filled by position, so the entries must follow the order of the interface's declaration.
    // SourceUrl and Name have the same signature: exchanged, they would still compile and answer
    // each other's question. The unserved slots hold the later ones in place.
    static constexpr IWMPMediaVtbl kTable = {Slots::QueryInterface,
                                             Slots::AddRef,
                                             Slots::Release,
                                             NoTypeInfo,
                                             NotImplemented,
                                             NotImplemented,
                                             NotImplemented,
                                             NotImplemented,  // get_isIdentical
                                             SourceUrl,
                                             Name,
                                             NotImplemented,  // put_name
                                             NotImplemented,
                                             NotImplemented,
                                             NotImplemented,
                                             NotImplemented,
                                             NotImplemented,
                                             NotImplemented,
                                             NotImplemented,
                                             NotImplemented,
                                             NotImplemented,  // getAttributeName
                                             ItemInfo,
                                             NotImplemented,  // setItemInfo
                                             NotImplemented,
                                             NotImplemented,
                                             NotImplemented};

    MediaItem item_;
    Self face_;
};

// A view of the live state. An object obtained earlier reports each new position and keeps working
// after SetControlsAvailable(false), which affects only later requests to the core.
class Controls : public com::Object {
  public:
    explicit Controls(std::shared_ptr<PlayerState> state)
        : state_(std::move(state)), face_(this, &kTable) {}

  private:
    using Self = com::Face<IWMPControls, Controls>;
    using Slots = com::UnknownSlots<Controls, IWMPControls>;

    void* Find(const IID& iid) override {
        return iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IWMPControls ? face_.get()
                                                                                      : nullptr;
    }
    static HRESULT VELO_STDCALL Position(IWMPControls* self, double* seconds) {
        if (!seconds) return E_POINTER;
        // The output is written even when there is no position: the caller then finds 0.0 together
        // with E_FAIL.
        const auto& position = Self::Of(self)->state_->position;
        *seconds = position.value_or(0.0);
        return position ? S_OK : E_FAIL;
    }

    static constexpr IWMPControlsVtbl kTable = {
        Slots::QueryInterface, Slots::AddRef,  Slots::Release, NoTypeInfo,
        NotImplemented,        NotImplemented, NotImplemented,
        NotImplemented,  // get_isAvailable
        NotImplemented,        NotImplemented, NotImplemented, NotImplemented,
        NotImplemented,        Position,
        NotImplemented,  // put_currentPosition
        NotImplemented,        NotImplemented, NotImplemented, NotImplemented,
        NotImplemented,        NotImplemented, NotImplemented, NotImplemented};

    std::shared_ptr<PlayerState> state_;
    Self face_;
};

// Made when first asked for and kept only by those who hold it; the sinks themselves
// live in the state, so a point asked for again still knows its cookies.
class Point : public com::Object {
  public:
    // The container is held by a counted reference, so a plug-in that keeps only the point keeps
    // the core alive as well. The core does not hold the point in return, which leaves no cycle.
    Point(std::shared_ptr<PlayerState> state, IConnectionPointContainer* container)
        : state_(std::move(state)), container_(container), face_(this, &kTable) {
        state_->point = face_.get();
    }
    // FindPoint makes a point only when none is live, so this does not clear another point's
    // entry. Without it the next FindPoint would hand out a destroyed object.
    ~Point() override { state_->point = nullptr; }

  private:
    using Self = com::Face<IConnectionPoint, Point>;
    using Slots = com::UnknownSlots<Point, IConnectionPoint>;

    void* Find(const IID& iid) override {
        return iid == IID_IUnknown || iid == IID_IConnectionPoint ? face_.get() : nullptr;
    }
    static HRESULT VELO_STDCALL Interface(IConnectionPoint*, IID* iid) {
        if (!iid) return E_POINTER;
        *iid = IID_IWMPEvents;
        return S_OK;
    }
    // The temporary ComPtr adds a reference and Detach passes it to the caller, who must release
    // it.
    static HRESULT VELO_STDCALL Container(IConnectionPoint* self,
                                          IConnectionPointContainer** container) {
        if (!container) return E_POINTER;
        *container = com::ComPtr(Self::Of(self)->container_.get()).Detach();
        return S_OK;
    }
    // The cookie is cleared before the sink is examined, so a refused sink leaves 0 there. A sink
    // advised twice gets two cookies and receives each event twice, and each cookie has to be
    // unadvised separately.
    static HRESULT VELO_STDCALL Advise(IConnectionPoint* self, IUnknown* sink, DWORD* cookie) {
        if (!cookie) return E_POINTER;
        *cookie = 0;
        if (!sink) return E_POINTER;
        com::ComPtr<IWMPEvents> events;
        // QueryInterface returns a reference of its own, which moves into the list below; the
        // caller may then release the sink it passed in.
        if (FAILED(sink->lpVtbl->QueryInterface(sink, &IID_IWMPEvents, events.OutVoid())) ||
            !events) {
            return CONNECT_E_CANNOTCONNECT;
        }
        PlayerState& state = *Self::Of(self)->state_;
        *cookie = state.nextCookie++;
        state.sinks.push_back({*cookie, std::move(events)});
        return S_OK;
    }
    // With cookies 1 and 2 advised, Unadvise(1) leaves only 2, and a second Unadvise(1) finds
    // nothing and returns CONNECT_E_NOCONNECTION.
    static HRESULT VELO_STDCALL Unadvise(IConnectionPoint* self, DWORD cookie) {
        auto& sinks = Self::Of(self)->state_->sinks;
        auto found = std::find_if(sinks.begin(), sinks.end(),
                                  [cookie](const auto& sink) { return sink.cookie == cookie; });
        if (found == sinks.end()) return CONNECT_E_NOCONNECTION;
        // The sink may be released from within its own release; take it out first.
        com::ComPtr<IWMPEvents> gone = std::move(found->events);
        sinks.erase(found);
        return S_OK;
    }

    static constexpr IConnectionPointVtbl kTable = {Slots::QueryInterface,
                                                    Slots::AddRef,
                                                    Slots::Release,
                                                    Interface,
                                                    Container,
                                                    Advise,
                                                    Unadvise,
                                                    NotImplemented};

    std::shared_ptr<PlayerState> state_;
    com::ComPtr<IConnectionPointContainer> container_;
    Self face_;
};

// One object with two interface faces. Both lead to the same object, so it lives while a reference
// to either remains.
class Core : public com::Object {
  public:
    explicit Core(std::shared_ptr<PlayerState> state)
        : state_(std::move(state)), core_(this, &kCoreTable), container_(this, &kContainerTable) {}

    IWMPCore* core() { return core_.get(); }

  private:
    using CoreSelf = com::Face<IWMPCore, Core>;
    using CoreSlots = com::UnknownSlots<Core, IWMPCore>;
    using ContainerSelf = com::Face<IConnectionPointContainer, Core>;
    using ContainerSlots = com::UnknownSlots<Core, IConnectionPointContainer>;

    // IUnknown has to give the same pointer whichever face is asked, because COM clients compare
    // those pointers to tell whether two interfaces belong to one object.
    void* Find(const IID& iid) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IWMPCore) return core_.get();
        if (iid == IID_IConnectionPointContainer) return container_.get();
        return nullptr;
    }

    static HRESULT VELO_STDCALL GetControls(IWMPCore* self, IWMPControls** controls) {
        if (!controls) return E_POINTER;
        *controls = nullptr;
        Core* core = CoreSelf::Of(self);
        // Missing controls are a success with a null pointer, so plug-ins must check the pointer
        // as well as the result.
        if (!core->state_->controlsAvailable) return S_OK;
        return com::MakeObject<Controls>(&IID_IWMPControls, reinterpret_cast<void**>(controls),
                                         core->state_);
    }
    // Each call makes a new Media with a copy of the current item; two calls give two objects even
    // for the same song. With no item the result is S_OK and null.
    static HRESULT VELO_STDCALL GetMedia(IWMPCore* self, IWMPMedia** media) {
        if (!media) return E_POINTER;
        *media = nullptr;
        const auto& item = CoreSelf::Of(self)->state_->media;
        if (!item) return S_OK;
        return com::MakeObject<Media>(&IID_IWMPMedia, reinterpret_cast<void**>(media), *item);
    }
    static HRESULT VELO_STDCALL FindPoint(IConnectionPointContainer* self, const IID* iid,
                                          IConnectionPoint** point) {
        if (!point) return E_POINTER;
        *point = nullptr;
        if (!iid) return E_POINTER;
        // The player's events are the only ones offered, so any other id is refused with the
        // pointer already null.
        if (*iid != IID_IWMPEvents) return CONNECT_E_NOCONNECTION;
        Core* core = ContainerSelf::Of(self);
        // While a plug-in holds the point, others receive that same object with a reference added.
        // Once the last one lets go, the next request makes a new point over the same sinks.
        if (IConnectionPoint* live = core->state_->point) {
            *point = com::ComPtr(live).Detach();
            return S_OK;
        }
        return com::MakeObject<Point>(&IID_IConnectionPoint, reinterpret_cast<void**>(point),
                                      core->state_, self);
    }

    // The order is that of IWMPCore's declaration. Only the controls and the current media are
    // served among the player's own slots; a call such as get_URL answers E_NOTIMPL.
    static constexpr IWMPCoreVtbl kCoreTable = {CoreSlots::QueryInterface,
                                                CoreSlots::AddRef,
                                                CoreSlots::Release,
                                                NoTypeInfo,
                                                NotImplemented,
                                                NotImplemented,
                                                NotImplemented,
                                                NotImplemented,  // close
                                                NotImplemented,
                                                NotImplemented,
                                                NotImplemented,
                                                NotImplemented,
                                                GetControls,
                                                NotImplemented,  // get_settings
                                                GetMedia,
                                                NotImplemented,  // put_currentMedia
                                                NotImplemented,
                                                NotImplemented,
                                                NotImplemented,
                                                NotImplemented,
                                                NotImplemented,
                                                NotImplemented,
                                                NotImplemented,
                                                NotImplemented,
                                                NotImplemented,
                                                NotImplemented,
                                                NotImplemented,
                                                NotImplemented};
    static constexpr IConnectionPointContainerVtbl kContainerTable = {
        ContainerSlots::QueryInterface, ContainerSlots::AddRef, ContainerSlots::Release,
        NotImplemented, FindPoint};

    std::shared_ptr<PlayerState> state_;
    CoreSelf core_;
    ContainerSelf container_;
};

}  // namespace

// core is declared after state and is released first. If a plug-in still holds the core, that
// object's own shared_ptr keeps the state.
struct SimulatedCore::Impl {
    std::shared_ptr<PlayerState> state = std::make_shared<PlayerState>();
    com::ComPtr<IWMPCore> core;

    // Each sink advised when the event starts and still advised when its turn comes.
    template <typename Call>
    void Fire(Call call) {
        // Cookies are copied because a sink may advise or unadvise during its call and so change
        // the list. With 1, 2 and 3 advised, if sink 1 removes 2, the search for 2 finds nothing
        // and 3 is still called. A sink added meanwhile waits for the next event.
        std::vector<DWORD> cookies;
        for (const auto& sink : state->sinks) cookies.push_back(sink.cookie);
        for (DWORD cookie : cookies) {
            com::ComPtr<IWMPEvents> events;
            for (const auto& sink : state->sinks) {
                // The copied pointer holds a reference through the call, so a sink that unadvises
                // itself is not destroyed while its method runs.
                if (sink.cookie == cookie) events = sink.events;
            }
            if (events) call(events.get());
        }
    }
};

SimulatedCore::SimulatedCore() : impl_(std::make_unique<Impl>()) {
    // A new object starts with one reference. Adopt takes that one over without adding another; a
    // counted copy here would leave the core alive forever.
    auto made = std::make_unique<Core>(impl_->state);
    impl_->core = com::ComPtr<IWMPCore>::Adopt(made.release()->core());
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
SimulatedCore::~SimulatedCore() = default;

IWMPCore* SimulatedCore::core() const {
    return impl_->core.get();
}

// Controls objects already handed out answer with the new position at once.
void SimulatedCore::SetPosition(std::optional<double> seconds) {
    impl_->state->position = seconds;
}

// No event is sent: plug-ins learn of the change when the caller fires an open state change, so
// the item should be set before that.
void SimulatedCore::SetMedia(std::optional<MediaItem> media) {
    impl_->state->media = std::move(media);
}

void SimulatedCore::SetControlsAvailable(bool available) {
    impl_->state->controlsAvailable = available;
}

void SimulatedCore::FireOpenStateChange(LONG state) {
    impl_->Fire([state](IWMPEvents* events) { events->lpVtbl->OpenStateChange(events, state); });
}

void SimulatedCore::FireKeyPress(SHORT key) {
    impl_->Fire([key](IWMPEvents* events) { events->lpVtbl->KeyPress(events, key); });
}

// Counts connections, not distinct sinks.
size_t SimulatedCore::SinkCount() const {
    return impl_->state->sinks.size();
}
