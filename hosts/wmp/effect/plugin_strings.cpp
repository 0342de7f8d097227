/*
 * Keeps the numbered texts in an exported table and finds one by scanning from the top until its
 * id matches or the null text ends the table.
 */
#include "hosts/wmp/effect/plugin_strings.h"

#include "platform/win/string_resource.h"

extern "C" __attribute__((visibility("default"))) const win::StringResource VeloStringTable[] = {
    {effect::kNameString, "Velo 歌词 Vis0"},
    {effect::kPresetTitleString, "霁川歌词"},
    {effect::kDescriptionString,
     "Velo 歌词同步 Vis0 插件 \r\nBrenmoor 制作\r\n"
     " 本插件在播放的音乐的同时，同时显示歌词，实现数字化的卡拉OK!"},
    {0, nullptr},
};

namespace effect {

std::string OwnString(UINT id) {
    for (const win::StringResource* entry = VeloStringTable; entry->text; ++entry) {
        if (entry->id == id) return entry->text;
    }
    return {};
}

}  // namespace effect
