// A UI plug-in and an effect for velo-wmp's tests. Each writes what the player asks of
// it, one line per call, to the file named by $VELO_WMP_TEST_LOG: what it was given,
// what it read from the core on a tick or a frame, and the events it got.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hosts/wmp/common/core_connection.h"
#include "hosts/wmp/common/events_sink.h"
#include "platform/com/automation.h"
#include "platform/com/guid.h"
#include "platform/com/object.h"
#include "platform/com/server.h"
#include "platform/qt/gdi.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/registry.h"
#include "platform/win/string_resource.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "platform/wmp/wmp.h"

namespace {

// {7B0E3C51-2F0A-4C8E-9D55-0A61F2C4E101} and {7B0E3C51-2F0A-4C8E-9D55-0A61F2C4E102}
constexpr CLSID kUiClass = {
    0x7B0E3C51, 0x2F0A, 0x4C8E, {0x9D, 0x55, 0x0A, 0x61, 0xF2, 0xC4, 0xE1, 0x01}};
// Differs from kUiClass in its last byte only, so DllGetClassObject has to compare whole ids to
// tell the two classes apart.
constexpr CLSID kEffectClass = {
    0x7B0E3C51, 0x2F0A, 0x4C8E, {0x9D, 0x55, 0x0A, 0x61, 0xF2, 0xC4, 0xE1, 0x02}};
// Registered as an effect with no class behind it.
constexpr const char* kMissingClass = "{7B0E3C51-2F0A-4C8E-9D55-0A61F2C4E1FF}";
constexpr const char* kWindowClass = "VeloWmpTestUi";

// One count for the whole library: objects of both classes and the class factories report to it,
// and DllCanUnloadNow answers from it.
com::ServerCounts counts;

// Opens the file in append mode and closes it again for each line, so a line is on disk as soon as
// the call returns and lines of successive calls keep their order. Without the variable, or when
// the file cannot be opened, the line is dropped and the plug-in goes on as usual.
void Log(const std::string& line) {
    const char* path = getenv("VELO_WMP_TEST_LOG");
    if (!path) return;
    if (FILE* f = fopen(path, "a")) {
        fprintf(f, "%s\n", line.c_str());
        fclose(f);
    }
}

// The core as the plug-ins read it: "POSITION_MS URL|NAME|TITLE|AUTHOR", "-" for what
// the core does not give.
std::string ReadCore(IWMPCore* core) {
    // Everything below goes through the core's table, so a null core has to be answered first.
    if (!core) return "no core";
    std::string text = "-";
    IWMPControls* controls = nullptr;
    if (SUCCEEDED(core->lpVtbl->get_controls(core, &controls)) && controls) {
        double seconds = 0;
        if (SUCCEEDED(controls->lpVtbl->get_currentPosition(controls, &seconds))) {
            // The added half rounds to the nearest millisecond before the cast cuts off the
            // fraction: 1.5 s gives 1500.5 and so 1500, while 0.0999999 s gives 100 and not 99.
            text = std::to_string(static_cast<int>(seconds * 1000.0 + 0.5));
        }
        // A getter that hands out an interface also hands out a reference, which the caller must
        // release. The media below is treated the same way.
        controls->lpVtbl->Release(controls);
    }
    IWMPMedia* media = nullptr;
    // With no current media the position is still reported, as in "1500 -".
    if (FAILED(core->lpVtbl->get_currentMedia(core, &media)) || !media) return text + " -";
    com::Bstr url, name, title, author;
    com::Bstr titleName("Title"), authorName("Author");
    // The four results are not checked: what an item lacks shows as empty text between the bars,
    // as the missing author in "b.mp3|b|b|".
    media->lpVtbl->get_sourceURL(media, url.Out());
    media->lpVtbl->get_name(media, name.Out());
    media->lpVtbl->getItemInfo(media, titleName.get(), title.Out());
    media->lpVtbl->getItemInfo(media, authorName.get(), author.Out());
    media->lpVtbl->Release(media);
    return text + " " + url.Utf8() + "|" + name.Utf8() + "|" + title.Utf8() + "|" + author.Utf8();
}

// Measures the client area, without any frame. A window that cannot be measured gives "none",
// which differs from the "null" the callers write for no window at all.
std::string SizeOf(HWND hwnd) {
    RECT r{};
    if (!win::GetClientRect(hwnd, &r)) return "none";
    return std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

// What both plug-ins share: the object, its counted life and its hold on the core.
class Plugin : public com::Object {
  public:
    explicit Plugin(const char* who) : Object(&counts), who_(who), events_(this, &Events::kTable) {}
    // Runs when the last reference goes, so the "Release" line marks the end of the object and not
    // each call of Release. The body runs before the members are destroyed, so who_ can still be
    // read here.
    ~Plugin() override { Log(who_ + " Release"); }

    // This and OnKeyPress are public because they are reached through the EventsSlots table behind
    // events_, not from within the class.
    void OnOpenStateChange(LONG state) { Log(who_ + " open " + std::to_string(state)); }
    void OnKeyPress(SHORT key) { Log(who_ + " key " + std::to_string(key)); }

  protected:
    using Events = EventsSlots<Plugin>;

    // A null core takes the same path, which is how the player ends the connection before it lets
    // the plug-in go. The line is written before Connect, so it stands ahead of any event the
    // connection brings.
    HRESULT SetCore(IWMPCore* core) {
        Log(who_ + " SetCore " + (core ? "core" : "null"));
        return connection_.Connect(core, reinterpret_cast<IUnknown*>(events_.get()));
    }
    // The last stop of both Find overrides: the events interface is answered by the same object
    // that serves the plug-in interface, and any other id gets null.
    void* FindEvents(const IID& iid) { return iid == IID_IWMPEvents ? events_.get() : nullptr; }

    std::string who_;
    // Keeps what SetCore was given; core() is asked again at each tick or frame, so a read never
    // uses a pointer the plug-in stored elsewhere.
    CoreConnection connection_;
    com::Face<IWMPEvents, Plugin> events_;
};

// A UI plug-in with a child window of its own. Create makes the window and starts its timer, each
// tick logs what the core says, and Destroy undoes both.
class TestUi : public Plugin {
  public:
    TestUi() : Plugin("ui"), face_(this, &kTable) {}

  private:
    using Self = com::Face<IWMPPluginUI, TestUi>;
    using Slots = com::UnknownSlots<TestUi, IWMPPluginUI>;

    void* Find(const IID& iid) override {
        // IUnknown has to give the same pointer whichever interface is asked, since COM callers
        // compare it to tell whether two interfaces belong to one object. That is why it is tied
        // to face_ and never to the events face.
        if (iid == IID_IUnknown || iid == IID_IWMPPluginUI) return face_.get();
        return FindEvents(iid);
    }

    static LRESULT VELO_STDCALL WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        // The window's user data leads from this plain function back to the object. It is still
        // null for messages sent while CreateWindowEx runs, and those go to the default handling.
        auto* self = reinterpret_cast<TestUi*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
        if (self && msg == win::WM_TIMER) {
            Log("ui tick " + ReadCore(self->connection_.core()));
            return 0;
        }
        return win::DefWindowProc(hwnd, msg, wParam, lParam);
    }

    // A table slot is a plain function that gets the interface pointer; Self::Of turns that
    // pointer back into the object around it.
    static HRESULT VELO_STDCALL SetCoreSlot(IWMPPluginUI* self, IWMPCore* core) {
        return Self::Of(self)->SetCore(core);
    }
    static HRESULT VELO_STDCALL Create(IWMPPluginUI* iface, HWND parent, HWND* window) {
        TestUi* self = Self::Of(iface);
        Log(std::string("ui Create parent ") + (parent ? SizeOf(parent) : "null"));
        win::WNDCLASS wc{};
        wc.lpfnWndProc = WindowProc;
        wc.lpszClassName = kWindowClass;
        win::RegisterClass(&wc);
        self->window_ = win::CreateWindowEx(0, kWindowClass, "test UI plug-in", win::WS_CHILD, 0, 0,
                                            100, 100, parent, nullptr, nullptr, nullptr);
        // A window that could not be made ends the call before the timer starts or *window is
        // written. window_ is then null, so a later Destroy answers E_UNEXPECTED.
        if (!self->window_) return E_FAIL;
        // Set before the timer starts, as a tick that found no object would go to the default
        // handling and leave no line.
        win::SetWindowLongPtr(self->window_, win::GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        // With no callback given, the timer posts WM_TIMER to WindowProc every 100 ms, so ticks
        // arrive only while messages are dispatched. Destroy stops it by the same id, 1.
        win::SetTimer(self->window_, 1, 100, nullptr);
        *window = self->window_;
        return S_OK;
    }
    static HRESULT VELO_STDCALL Destroy(IWMPPluginUI* iface) {
        TestUi* self = Self::Of(iface);
        Log("ui Destroy");
        // Covers a second Destroy as well as one without a successful Create, since window_ is
        // cleared below.
        if (!self->window_) return E_UNEXPECTED;
        win::KillTimer(self->window_, 1);
        win::DestroyWindow(self->window_);
        self->window_ = nullptr;
        return S_OK;
    }
    // One template fits every unused slot: the compiler deduces Args from the type of the table
    // entry it fills. Only the interface pointer and the return type are fixed.
    template <typename... Args>
    static HRESULT VELO_STDCALL NotImplemented(IWMPPluginUI*, Args...) {
        return E_NOTIMPL;
    }

    // Callers reach a slot by its position, so the entries must keep the interface's order: the
    // three IUnknown slots, SetCore, Create, Destroy, then the unused ones.
    static constexpr IWMPPluginUIVtbl kTable = {
        Slots::QueryInterface, Slots::AddRef,  Slots::Release, SetCoreSlot,   Create, Destroy,
        NotImplemented,        NotImplemented, NotImplemented, NotImplemented};
    Self face_;
    HWND window_ = nullptr;
};

// An effect that draws only when asked: the player calls Render with a device context and an area,
// and passes on mouse messages through WindowMessage.
class TestEffect : public Plugin {
  public:
    TestEffect() : Plugin("effect"), face_(this, &kTable) {}

  private:
    using Self = com::Face<IWMPEffects2, TestEffect>;
    using Slots = com::UnknownSlots<TestEffect, IWMPEffects2>;

    void* Find(const IID& iid) override {
        // IWMPEffects2 extends IWMPEffects, so its table begins with the older interface's slots
        // and one face can serve both ids.
        if (iid == IID_IUnknown || iid == IID_IWMPEffects || iid == IID_IWMPEffects2) {
            return face_.get();
        }
        return FindEvents(iid);
    }

    // Fills the area blue with a white square at its top left, 10 pixels a side.
    static HRESULT VELO_STDCALL Render(IWMPEffects2* iface, TimedLevel*, HDC dc, RECT* area) {
        TestEffect* self = Self::Of(iface);
        Log("effect Render " + ReadCore(self->connection_.core()) + " " +
            std::to_string(area->right - area->left) + "x" +
            std::to_string(area->bottom - area->top));
        // A colour is laid out as 0x00BBGGRR, so 0xFF0000 is blue, not red.
        HBRUSH blue = win::CreateSolidBrush(0xFF0000);
        HBRUSH white = win::CreateSolidBrush(0xFFFFFF);
        win::FillRect(dc, area, blue);
        // Measured from the area's own corner, so the square follows an area that does not start
        // at 0,0. Right and bottom are exclusive: for a corner at 0,0 it covers pixels 0 to 9,
        // which makes 2,2 white. It must be filled after the blue, or the blue would cover it.
        RECT corner{area->left, area->top, area->left + 10, area->top + 10};
        win::FillRect(dc, &corner, white);
        // The brushes are made anew for each frame, so they must be deleted here or every frame
        // would leave two behind.
        win::DeleteObject(blue);
        win::DeleteObject(white);
        return S_OK;
    }
    static HRESULT VELO_STDCALL SetCoreSlot(IWMPEffects2* self, IWMPCore* core) {
        return Self::Of(self)->SetCore(core);
    }
    static HRESULT VELO_STDCALL Create(IWMPEffects2* iface, HWND window) {
        Self::Of(iface)->window_ = window;
        Log("effect Create window " + (window ? SizeOf(window) : std::string("null")));
        return S_OK;
    }
    static HRESULT VELO_STDCALL Destroy(IWMPEffects2* iface) {
        Self::Of(iface)->window_ = nullptr;
        Log("effect Destroy");
        return S_OK;
    }
    // A left button let go answers S_OK, as a click the effect took; anything else S_FALSE.
    static HRESULT VELO_STDCALL WindowMessage(IWMPEffects2*, UINT message, WPARAM wParam,
                                              LPARAM lParam, LRESULT*) {
        char line[96];
        // The longest possible line has 53 characters, so 96 bytes hold it. A left press at
        // 390,190 gives "effect message 0x0201 1 at 390,190", where the 1 is the button held down.
        snprintf(line, sizeof line, "effect message 0x%04X %u at %d,%d", message,
                 static_cast<unsigned>(wParam), win::GET_X_LPARAM(lParam),
                 win::GET_Y_LPARAM(lParam));
        Log(line);
        return message == win::WM_LBUTTONUP ? S_OK : S_FALSE;
    }
    template <typename... Args>
    static HRESULT VELO_STDCALL NotImplemented(IWMPEffects2*, Args...) {
        return E_NOTIMPL;
    }

    static constexpr IWMPEffects2Vtbl kTable = {
        Slots::QueryInterface, Slots::AddRef,  Slots::Release, Render,
        NotImplemented,  // MediaInfo
        NotImplemented,        NotImplemented, NotImplemented, NotImplemented,
        NotImplemented,        NotImplemented, NotImplemented, NotImplemented,
        NotImplemented,  // RenderFullScreen
        SetCoreSlot,           Create,         Destroy,
        NotImplemented,                          // NotifyNewMedia
        WindowMessage,         NotImplemented};  // RenderWindowed
    Self face_;
    HWND window_ = nullptr;
};

// Each class has its own maker because GetClassObject takes a function that already knows which
// type to build.
HRESULT CreateUi(const IID* iid, void** object) {
    return com::MakeObject<TestUi>(iid, object);
}
HRESULT CreateEffect(const IID* iid, void** object) {
    return com::MakeObject<TestEffect>(iid, object);
}

// Says when the library goes, so that a test sees it freed after its objects.
struct UnloadMark {
    // Runs when the library is unloaded or the process ends. Log needs no other global object, so
    // the order in which globals are destroyed does not matter.
    ~UnloadMark() { Log("library unloaded"); }
} unloadMark;

}  // namespace

extern "C" __attribute__((visibility("default"))) const win::StringResource VeloStringTable[] = {
    {101, "Test UI 插件"}, {102, "Test effect"}, {0, nullptr}};

extern "C" {

__attribute__((visibility("default"))) HRESULT VELO_STDCALL DllGetClassObject(const CLSID* clsid,
                                                                              const IID* iid,
                                                                              void** object) {
    // The null check guards the comparison. Any id other than the effect's, null included, goes to
    // the UI call, which gets it along with the id it serves.
    if (clsid && *clsid == kEffectClass) {
        return com::GetClassObject(kEffectClass, CreateEffect, counts, clsid, iid, object);
    }
    return com::GetClassObject(kUiClass, CreateUi, counts, clsid, iid, object);
}

__attribute__((visibility("default"))) HRESULT VELO_STDCALL DllCanUnloadNow() {
    return counts.CanUnloadNow();
}

__attribute__((visibility("default"))) HRESULT VELO_STDCALL DllRegisterServer() {
    // The address of a function in this library finds the library's own file, so the class keys
    // name the copy being registered, wherever it lies.
    const std::string library =
        win::ModuleFileNameOf(reinterpret_cast<const void*>(&DllRegisterServer));
    // The two kinds are filed differently: a UI plug-in's key is its class id, while an effect's
    // key is a name, with the class id as a value under Properties.
    const std::string ui = std::string(WMP_UIPLUGINS_KEY) + "\\" + com::GuidToString(kUiClass);
    const std::string effects = std::string(WMP_EFFECTS_KEY) + "\\";
    win::RegistryEdit edit;
    com::AddClassKey(edit, kUiClass, "Test UI plug-in", library);
    com::AddClassKey(edit, kEffectClass, "Test effect", library);
    edit.SetString(win::HKEY_LOCAL_MACHINE, ui, "FriendlyName",
                   "res://wmp_test_plugins.dll/RT_STRING/#101");
    edit.SetString(win::HKEY_LOCAL_MACHINE, effects + "TestEffect\\Properties", "classid",
                   com::GuidToString(kEffectClass));
    edit.SetString(win::HKEY_LOCAL_MACHINE, effects + "TestEffect\\Properties", "name",
                   "res://wmp_test_plugins.dll/RT_STRING/#102");
    // No AddClassKey goes with this entry, so it can be listed, but making it fails with
    // 0x80040154, class not registered.
    edit.SetString(win::HKEY_LOCAL_MACHINE, effects + "Missing\\Properties", "classid",
                   kMissingClass);
    edit.SetString(win::HKEY_LOCAL_MACHINE, effects + "Missing\\Properties", "name", "Missing");
    return com::RegistrationResult(edit.Commit());
}
}
