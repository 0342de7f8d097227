// The player's side of the plug-in interfaces, as the simulated player serves them: a
// core with its controls, the current media item, and the connection point through
// which plug-ins follow its events. The plug-ins' tests drive it in process as well.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/wmp/wmp.h"

struct MediaItem {
    std::string url;   // get_sourceURL
    std::string name;  // get_name
    // getItemInfo by name, matched without regard to ASCII case; a name not here
    // answers an empty text.
    std::vector<std::pair<std::string, std::string>> attributes;
};

class SimulatedCore {
  public:
    SimulatedCore();
    // Gives up the player's own reference; plug-ins may still hold theirs.
    ~SimulatedCore();
    SimulatedCore(const SimulatedCore&) = delete;
    SimulatedCore& operator=(const SimulatedCore&) = delete;

    // Not counted: the caller adds a reference for what it keeps.
    IWMPCore* core() const;

    // Seconds get_currentPosition answers; none makes it fail, as a player with
    // nothing open does.
    void SetPosition(std::optional<double> seconds);
    // The current media item; none makes get_currentMedia give none.
    void SetMedia(std::optional<MediaItem> media);
    // false makes get_controls give none.
    void SetControlsAvailable(bool available);

    // Delivers an event to every sink advised on the connection point, in the order
    // they were advised.
    void FireOpenStateChange(LONG state);
    void FireKeyPress(SHORT key);
    size_t SinkCount() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
