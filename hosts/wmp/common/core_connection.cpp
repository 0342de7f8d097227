#include "hosts/wmp/common/core_connection.h"

HRESULT CoreConnection::Connect(IWMPCore* core, IUnknown* sink) {
    Disconnect();
    if (!core) return S_OK;
    core_ = com::ComPtr<IWMPCore>(core);
    auto container = core_.As<IConnectionPointContainer>(IID_IConnectionPointContainer);
    if (!container) return E_NOINTERFACE;
    HRESULT hr =
        container->lpVtbl->FindConnectionPoint(container.get(), &IID_IWMPEvents, point_.Out());
    if (FAILED(hr) || !point_) {
        point_.Reset();
        return FAILED(hr) ? hr : E_POINTER;
    }
    hr = point_->lpVtbl->Advise(point_.get(), sink, &cookie_);
    if (FAILED(hr) || cookie_ == 0) {
        cookie_ = 0;
        point_.Reset();
    }
    return hr;
}

void CoreConnection::Disconnect() {
    if (point_ && cookie_ != 0) point_->lpVtbl->Unadvise(point_.get(), cookie_);
    cookie_ = 0;
    point_.Reset();
    core_.Reset();
}
