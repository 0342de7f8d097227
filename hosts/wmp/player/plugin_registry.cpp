/*
 * Reads the plug-in registrations under HKEY_LOCAL_MACHINE into RegisteredPlugin records. The
 * lists walk the subkeys, while FindEffect goes straight to one key; both effect paths share
 * EffectUnder.
 */
#include "hosts/wmp/player/plugin_registry.h"

#include "platform/win/registry.h"
#include "platform/win/string_resource.h"
#include "platform/wmp/wmp.h"

namespace {

// A key that can't be opened gives an empty list, the same as one without subkeys.
std::vector<std::string> SubKeys(const char* path) {
    std::vector<std::string> names;
    win::HKEY key = nullptr;
    if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, path, &key) != win::ERROR_SUCCESS) return names;
    char name[win::kMaxKeyNameBytes + 1];
    for (DWORD i = 0;; ++i) {
        // The call overwrites size with the name's length, so the full capacity is set again for
        // each key.
        DWORD size = sizeof name;
        if (win::RegEnumKeyEx(key, i, name, &size) != win::ERROR_SUCCESS) break;
        names.emplace_back(name, size);
    }
    win::RegCloseKey(key);
    return names;
}

std::string Text(const std::string& path, const char* value) {
    return win::ResolveStringReference(
        win::RegGetString(win::HKEY_LOCAL_MACHINE, path.c_str(), value).value_or(""));
}

// The class id is required and its absence means no effect; a missing name only leaves the shown
// text without a value.
std::optional<RegisteredPlugin> EffectUnder(const std::string& key) {
    const std::string properties = std::string(WMP_EFFECTS_KEY) + "\\" + key + "\\Properties";
    std::optional<std::string> classId =
        win::RegGetString(win::HKEY_LOCAL_MACHINE, properties.c_str(), "classid");
    if (!classId) return std::nullopt;
    return RegisteredPlugin{key, *classId, Text(properties, "name")};
}

}  // namespace

std::vector<RegisteredPlugin> RegisteredUiPlugins() {
    std::vector<RegisteredPlugin> plugins;
    for (const std::string& key : SubKeys(WMP_UIPLUGINS_KEY)) {
        plugins.push_back(
            {key, key, Text(std::string(WMP_UIPLUGINS_KEY) + "\\" + key, "FriendlyName")});
    }
    return plugins;
}

std::vector<RegisteredPlugin> RegisteredEffects() {
    std::vector<RegisteredPlugin> effects;
    for (const std::string& key : SubKeys(WMP_EFFECTS_KEY)) {
        if (auto effect = EffectUnder(key)) effects.push_back(*effect);
    }
    return effects;
}

std::optional<RegisteredPlugin> FindEffect(const std::string& name) {
    // A backslash would reach into a nested key, and an empty name would name no effect's key.
    if (name.empty() || name.find('\\') != std::string::npos) return std::nullopt;
    return EffectUnder(name);
}
