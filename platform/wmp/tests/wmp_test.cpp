/*
 * Checks that the interface tables mean the same to C and C++, and that the interface identifiers
 * are sound. The first test fills tables with lambdas that log their name and arguments, lets the
 * C functions call through them, and compares the whole log at the end. The second compares the
 * identifiers pairwise and takes each through its text form and back. The log is shared by the
 * lambdas, so it is cleared before use.
 */
#include "platform/wmp/wmp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/automation.h"
#include "platform/com/guid.h"

extern "C" {
HRESULT VeloCallsFromCPosition(IWMPCore* core, double* seconds);
HRESULT VeloCallsFromCEvents(IWMPEvents* events);
HRESULT VeloCallsFromCEffect(IWMPEffects2* effect, RECT* area);
HRESULT VeloCallsFromCPlugin(IWMPPluginUI* plugin, VARIANT* value);
}

namespace {

// What the C side called, slot by slot.
std::vector<std::string> calls;

// A Release that frees nothing: the objects here are static or local, so the C side's Release must
// not end them.
template <typename T>
ULONG VELO_STDCALL Counted(T*) {
    return 1;
}

TEST(PlayerInterfaces, CallsFromCArriveInTheSlotsCxxFills) {
    calls.clear();
    static IWMPControlsVtbl controlsVtbl{};
    controlsVtbl.Release = Counted<IWMPControls>;
    controlsVtbl.get_currentPosition = [](IWMPControls*, double* s) -> HRESULT {
        *s = 12.5;
        calls.push_back("get_currentPosition");
        return S_OK;
    };
    // Static so that the get_controls lambda can name it without a capture; a lambda with captures
    // would not convert to a slot's function pointer.
    static IWMPControls controls{&controlsVtbl};
    static IWMPCoreVtbl coreVtbl{};
    coreVtbl.get_controls = [](IWMPCore*, IWMPControls** out) -> HRESULT {
        *out = &controls;
        calls.push_back("get_controls");
        return S_OK;
    };
    IWMPCore core{&coreVtbl};
    double seconds = 0;
    EXPECT_EQ(VeloCallsFromCPosition(&core, &seconds), S_OK);
    EXPECT_EQ(seconds, 12.5);

    // The braces set the slots left unfilled to null, so a call that landed in one of them could
    // not pass unnoticed.
    IWMPEventsVtbl eventsVtbl{};
    eventsVtbl.OpenStateChange = [](IWMPEvents*, LONG state) -> HRESULT {
        calls.push_back("OpenStateChange " + std::to_string(state));
        return S_OK;
    };
    eventsVtbl.KeyPress = [](IWMPEvents*, SHORT key) -> HRESULT {
        calls.push_back("KeyPress " + std::to_string(key));
        return S_OK;
    };
    eventsVtbl.MouseUp = [](IWMPEvents*, SHORT button, SHORT, LONG x, LONG y) -> HRESULT {
        calls.push_back("MouseUp " + std::to_string(button) + " " + std::to_string(x) + "," +
                        std::to_string(y));
        return S_OK;
    };
    IWMPEvents events{&eventsVtbl};
    EXPECT_EQ(VeloCallsFromCEvents(&events), S_OK);

    IWMPEffects2Vtbl effectVtbl{};
    // Not logged, but still checked: the C side gives up before Render unless the count reads 1.
    effectVtbl.GetPresetCount = [](IWMPEffects2*, LONG* count) -> HRESULT {
        *count = 1;
        return S_OK;
    };
    effectVtbl.Render = [](IWMPEffects2*, TimedLevel*, HDC, RECT* area) -> HRESULT {
        calls.push_back("Render " + std::to_string(area->right));
        return S_OK;
    };
    effectVtbl.RenderWindowed = [](IWMPEffects2*, TimedLevel*, BOOL required) -> HRESULT {
        calls.push_back("RenderWindowed " + std::to_string(required));
        return S_OK;
    };
    IWMPEffects2 effect{&effectVtbl};
    RECT area{0, 0, 320, 200};
    EXPECT_EQ(VeloCallsFromCEffect(&effect, &area), S_OK);

    IWMPPluginUIVtbl pluginVtbl{};
    pluginVtbl.GetProperty = [](IWMPPluginUI*, const WCHAR* name, VARIANT* value) -> HRESULT {
        // The name arrives as UTF-16 and is logged as UTF-8, so a wrong unit size or a lost
        // terminator would show in the text.
        calls.push_back("GetProperty " + com::Utf8FromUtf16(name));
        value->vt = VT_I4;
        value->lVal = 100;
        return S_OK;
    };
    IWMPPluginUI plugin{&pluginVtbl};
    VARIANT value;
    com::VariantInit(&value);
    EXPECT_EQ(VeloCallsFromCPlugin(&plugin, &value), S_OK);
    EXPECT_EQ(value.lVal, 100);

    // One comparison covers both order and arguments: wmposMediaOpen is 13, '+' is 43, and TRUE is
    // 1. MouseUp's shift state is not logged.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"get_controls", "get_currentPosition", "OpenStateChange 13",
                                        "KeyPress 43", "MouseUp 2 10,20", "Render 320",
                                        "RenderWindowed 1", "GetProperty DefaultWidth"}));
}

TEST(PlayerInterfaces, IdentifiersAreDistinctAndReadAsText) {
    const IID* ids[] = {&IID_IWMPCore,
                        &IID_IWMPControls,
                        &IID_IWMPMedia,
                        &IID_IWMPEvents,
                        &IID_IConnectionPointContainer,
                        &IID_IConnectionPoint,
                        &IID_IWMPPluginUI,
                        &IID_IWMPEffects,
                        &IID_IWMPEffects2,
                        &IID_IUnknown,
                        &IID_IDispatch};
    for (const IID* a : ids) {
        // Writing and parsing have to be exact inverses for this to hold.
        EXPECT_EQ(com::ParseGuid(com::GuidToString(*a)), *a);
        // a == b compares addresses and *a == *b values, so two names given the same identifier
        // fail here. The 11 entries make 121 pairs, each entry with itself included.
        for (const IID* b : ids) EXPECT_EQ(a == b, *a == *b) << com::GuidToString(*a);
    }
    // A fixed text, because a round trip alone would also pass if both directions swapped the same
    // bytes.
    EXPECT_EQ(com::GuidToString(IID_IWMPEffects2), "{695386EC-AA3C-4618-A5E1-DD9A8B987632}");
}

}  // namespace
