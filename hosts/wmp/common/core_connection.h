// A plug-in's hold on the player core: a counted reference to the core and the
// connection of the plug-in's event sink to the core's IWMPEvents connection point.
#pragma once

#include "platform/com/com_ptr.h"
#include "platform/wmp/wmp.h"

class CoreConnection {
  public:
    CoreConnection() = default;
    ~CoreConnection() { Disconnect(); }
    CoreConnection(const CoreConnection&) = delete;
    CoreConnection& operator=(const CoreConnection&) = delete;

    // Drops the old core, keeps core and advises sink on its events. A null core gives
    // S_OK; otherwise the status of the last connection step. A connection point that
    // refuses the sink, or gives the cookie 0, is not kept (the core still is).
    HRESULT Connect(IWMPCore* core, IUnknown* sink);
    // Unadvises the sink and releases the connection point and the core.
    void Disconnect();

    IWMPCore* core() const { return core_.get(); }
    bool connected() const { return cookie_ != 0; }

  private:
    com::ComPtr<IWMPCore> core_;
    com::ComPtr<IConnectionPoint> point_;
    DWORD cookie_ = 0;
};
