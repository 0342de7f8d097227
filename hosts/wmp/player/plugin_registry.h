// The plug-ins the player finds in the registry: UI plug-ins each under a key named by
// its class id, effects each under a key of its own name with the class id in its
// Properties.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/com/com.h"

struct RegisteredPlugin {
    std::string key;      // the key's name: a UI plug-in's class id, an effect's name
    std::string classId;  // as written in the registry
    std::string name;     // what the player shows, res:// references resolved
};

// In the registry's key order. A UI plug-in's name is its FriendlyName; an effect's the
// name in its Properties.
std::vector<RegisteredPlugin> RegisteredUiPlugins();
std::vector<RegisteredPlugin> RegisteredEffects();
// The effect registered under name (without regard to ASCII case); none when there is
// no such key.
std::optional<RegisteredPlugin> FindEffect(const std::string& name);
