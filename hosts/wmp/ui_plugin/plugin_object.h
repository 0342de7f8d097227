// The plug-in's class, as the player makes it: IWMPPluginUI for the player's calls and
// IWMPEvents for the core's events, which it answers and otherwise leaves alone.
#pragma once

#include <memory>
#include <string>

#include "hosts/wmp/common/core_connection.h"
#include "hosts/wmp/common/events_sink.h"
#include "hosts/wmp/ui_plugin/plugin_window.h"
#include "platform/com/object.h"
#include "platform/com/server.h"
#include "platform/wmp/wmp.h"

// {A922A9A0-0212-498a-9B4C-AAA00C1CBF1D}
inline constexpr CLSID kWmpVeloClass = {
    0xA922A9A0, 0x0212, 0x498A, {0x9B, 0x4C, 0xAA, 0xA0, 0x0C, 0x1C, 0xBF, 0x1D}};

// Objects and server locks of this library, for DllCanUnloadNow.
com::ServerCounts& PluginCounts();

class WmpVelo : public com::Object {
  public:
    WmpVelo();
    ~WmpVelo() override;

    // Makes an object and asks it for iid.
    static HRESULT Make(const IID* iid, void** object);

    IWMPCore* core() const { return connection_.core(); }

    // Events the sink passes on; songs and positions come from the window's ticks.
    void OnOpenStateChange(LONG) {}
    void OnKeyPress(SHORT) {}

  private:
    using UiFace = com::Face<IWMPPluginUI, WmpVelo>;
    using EventsFace = com::Face<IWMPEvents, WmpVelo>;
    struct UiSlots;

    void* Find(const IID& iid) override;

    HRESULT Create(HWND parent, HWND* window);
    HRESULT Destroy();

    UiFace ui_;
    EventsFace events_;
    std::string propertyText_ = "wmp_velo Plugin";
    CoreConnection connection_;
    std::unique_ptr<PluginWindow> window_;
};
