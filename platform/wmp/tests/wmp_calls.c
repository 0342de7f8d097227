/* The player's side of a few calls, written in C: the tables must read the same from C
   as from C++, slot for slot. */
#include <stddef.h>

#include "platform/wmp/wmp.h"

HRESULT VeloCallsFromCPosition(IWMPCore* core, double* seconds) {
    IWMPControls* controls = NULL;
    HRESULT hr = core->lpVtbl->get_controls(core, &controls);
    /* Success with a null pointer counts as failure too, since the next line calls through it. */
    if (FAILED(hr) || !controls) return E_FAIL;
    hr = controls->lpVtbl->get_currentPosition(controls, seconds);
    /* The getter handed over a reference, which is given back even when reading the position
       failed. */
    controls->lpVtbl->Release(controls);
    return hr;
}

HRESULT VeloCallsFromCEvents(IWMPEvents* events) {
    HRESULT hr = events->lpVtbl->OpenStateChange(events, wmposMediaOpen);
    if (FAILED(hr)) return hr;
    hr = events->lpVtbl->KeyPress(events, (SHORT)'+');
    if (FAILED(hr)) return hr;
    return events->lpVtbl->MouseUp(events, 2, 0, 10, 20);
}

HRESULT VeloCallsFromCEffect(IWMPEffects2* effect, RECT* area) {
    LONG count = 0;
    HRESULT hr = effect->lpVtbl->GetPresetCount(effect, &count);
    /* Anything but exactly one preset fails, which shows that the out parameter came through. */
    if (FAILED(hr) || count != 1) return E_FAIL;
    hr = effect->lpVtbl->Render(effect, NULL, NULL, area);
    if (FAILED(hr)) return hr;
    return effect->lpVtbl->RenderWindowed(effect, NULL, TRUE);
}

HRESULT VeloCallsFromCPlugin(IWMPPluginUI* plugin, VARIANT* value) {
    /* Spelled out unit by unit because WCHAR is 16 bits here, while an L"" literal has the
       platform's wchar_t, 32 bits on Linux. */
    static const WCHAR name[] = {'D', 'e', 'f', 'a', 'u', 'l', 't', 'W', 'i', 'd', 't', 'h', 0};
    return plugin->lpVtbl->GetProperty(plugin, name, value);
}
