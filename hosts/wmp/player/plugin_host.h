// The player's side of its plug-ins: every registered UI plug-in made, handed the core
// and created in a host window; the chosen effect made, handed the core, created over
// the visualization window and asked to render into the player's picture of it.
#pragma once

#include <string>
#include <vector>

#include "hosts/wmp/player/simulated_core.h"
#include "platform/com/com_ptr.h"
#include "platform/wmp/wmp.h"

class QImage;

// A mouse message for the visualization window, at (x, y) in its client area.
struct MouseMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
MouseMessage ButtonMessage(bool right, bool down, int x, int y);
MouseMessage MoveMessage(bool left, bool right, int x, int y);

// A status as the player prints it: S_OK, S_FALSE, or its number.
std::string StatusText(HRESULT hr);

class PluginHost {
  public:
    explicit PluginHost(SimulatedCore& player) : player_(player) {}
    // Unloads what is still loaded.
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // The hidden host window the UI plug-ins' windows are made in, and the
    // visualization window of the given client size. False when they can't be made.
    bool MakeWindows(int width, int height);
    HWND visualization() const { return visualization_; }
    void ResizeVisualization(int width, int height);

    // Makes every UI plug-in registered; each that fails is named on standard error.
    // Returns how many run.
    int LoadUiPlugins();
    // Makes the effect registered as name; false with error set when it can't.
    bool LoadEffect(const std::string& name, std::string& error);
    bool HasEffect() const { return static_cast<bool>(effect_); }

    // One tick of each UI plug-in's window, as its timer would give it.
    void Tick();
    // Whether hwnd is a UI plug-in's window: the scripted mode ticks them itself.
    bool IsPluginWindow(HWND hwnd) const;
    // One frame of the effect into image, which is cleared first.
    HRESULT Render(QImage& image);
    // The effect's answer to a message of its window; S_FALSE without an effect.
    HRESULT WindowMessage(const MouseMessage& mouse);

    // Destroys, disconnects and releases every plug-in, then frees unused libraries.
    void Unload();

  private:
    struct UiPlugin {
        std::string classId;
        com::ComPtr<IWMPPluginUI> object;
        HWND window;
    };

    SimulatedCore& player_;
    HWND host_ = nullptr;
    HWND visualization_ = nullptr;
    std::vector<UiPlugin> uiPlugins_;
    com::ComPtr<IWMPEffects2> effect_;
};
