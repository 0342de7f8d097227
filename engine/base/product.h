// The product's name, version and description as hosts and the window show them.
#pragma once

inline constexpr const char* kProductName = "Velo 霁川歌词";
inline constexpr const char* kProductVersion = "v1.07a";
inline constexpr const char* kProductDescription =
    "mp3/wma/asf 智能歌词同步显示插件 \nBrenmoor 制作";
