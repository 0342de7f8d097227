// A package folder of setupvelo's in a temp folder: what it installs, with the effect
// plug-in a stand-in whose registration answers as the test asks, and on request a
// finishing script that notes how it was run.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "testing/temp_dir.h"

namespace velotest {

inline constexpr const char* kPluginBytes = "the Winamp plug-in of the package";

class PackageFolder {
  public:
    PackageFolder() {
        std::filesystem::create_directories(Package());
        std::filesystem::copy_file(VELO_TEST_PLUGIN, Package() + "/veloVis0.so");
        dir_.Write("package/Plugins/gen_velo.so", kPluginBytes);
    }

    // A finishing script whose marker tells how many arguments it had and where it ran.
    void AddFinishingScript() const {
        dir_.Write("package/FinishOk.sh", "echo \"$# $(pwd)\" > \"" + Marker() + "\"\n");
    }

    std::string Package() const { return dir_.File("package"); }
    std::string Marker() const { return dir_.File("finished"); }
    std::string Log() const { return dir_.File("plugin.log"); }
    // A Winamp folder of the temp folder, with its Plugins folder or without.
    std::string Winamp(bool withPlugins) const {
        const std::string folder = dir_.File(withPlugins ? "winamp" : "bare_winamp");
        std::filesystem::create_directories(withPlugins ? folder + "/Plugins" : folder);
        return folder;
    }
    const TempDir& dir() const { return dir_; }

  private:
    TempDir dir_;
};

}  // namespace velotest
