// `velo play --at MS --snapshot FILE`: the lyric window's picture, drawn off screen.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>

#include "testing/run_command.h"
#include "testing/temp_dir.h"

namespace {

constexpr const char* kSong = "Morning Over the River";

class Snapshot : public ::testing::Test {
  protected:
    Snapshot() {
        for (const char* ext : {".mp3", ".lrc"}) {
            std::filesystem::copy_file(std::string(VELO_SOURCE_DIR "/examples/") + kSong + ext,
                                       dir_.path() / (std::string(kSong) + ext));
        }
    }
    // Runs velo play on the demo song with no display, as a headless machine does;
    // env comes first on the command line. Standard error is kept apart.
    velotest::CommandResult Play(const std::string& args, const std::string& env = "") {
        return velotest::RunCommand(
            "cd " + dir_.path().string() +
            " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM VELO_WINDIR=" +
            dir_.File("settings") + " " + env + " " VELO_BIN_DIR "/velo play '" + kSong + ".mp3' " +
            args + " 2>" + dir_.File("stderr"));
    }

    velotest::TempDir dir_;
};

bool IsRed(QRgb p) {
    return qRed(p) > 160 && qGreen(p) < 90 && qBlue(p) < 90;
}
bool IsGreen(QRgb p) {
    return qGreen(p) > 160 && qRed(p) < 90 && qBlue(p) < 90;
}

// The first and last row holding a pixel of the colour; -1 for none.
template <typename Hue>
std::pair<int, int> RowsOf(const QImage& image, Hue hue) {
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (hue(image.pixel(x, y))) {
                if (first < 0) first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

TEST_F(Snapshot, PictureShowsTheCurrentLineInRedBetweenGreenOnes) {
    const std::string picture = dir_.File("out.png");
    velotest::CommandResult run = Play("--at 17000 --snapshot out.png");
    ASSERT_EQ(run.exitCode, 0) << velotest::ReadFile(dir_.File("stderr"));
    EXPECT_NE(run.out.find("\n*> 清晨的河面 雾色轻轻"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nsnapshot: " + picture + "\n--\n"), std::string::npos) << run.out;

    QImage image(QString::fromStdString(picture));
    ASSERT_FALSE(image.isNull());
    // The collapsed window: as wide as it was laid out, the lyric view filling it.
    EXPECT_EQ(image.width(), 399);
    EXPECT_GE(image.height(), 97);
    const auto [redTop, redBottom] = RowsOf(image, IsRed);
    ASSERT_GE(redTop, 0) << "no red line";
    EXPECT_LT(redBottom - redTop, 30) << "one line is red, not several";
    const auto [greenTop, greenBottom] = RowsOf(image, IsGreen);
    EXPECT_LT(greenTop, redTop) << "the line before above it";
    EXPECT_GT(greenBottom, redBottom) << "the line after below it";
}

TEST_F(Snapshot, PictureFollowsThePositionItComesAfter) {
    velotest::CommandResult run =
        Play("--at 100 --snapshot before.png --at 17000 --snapshot during.png");
    ASSERT_EQ(run.exitCode, 0) << velotest::ReadFile(dir_.File("stderr"));
    // Before the first line nothing is current: no red at all.
    const QImage before(QString::fromStdString(dir_.File("before.png")));
    const QImage during(QString::fromStdString(dir_.File("during.png")));
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(during.isNull());
    EXPECT_NE(before, during);
    EXPECT_GE(RowsOf(during, IsRed).first, 0);
}

TEST_F(Snapshot, ScriptedRunWithoutSnapshotNeverStartsQt) {
    // A platform that does not exist aborts Qt as it starts.
    velotest::CommandResult run = Play("--at 17000", "QT_QPA_PLATFORM=no-such-platform");
    EXPECT_EQ(run.exitCode, 0) << velotest::ReadFile(dir_.File("stderr"));
    EXPECT_NE(run.out.find("*> 清晨的河面"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("snapshot:"), std::string::npos);
}

TEST_F(Snapshot, BadSnapshotsAreRefused) {
    // No position before it: a usage error.
    EXPECT_EQ(Play("--snapshot out.png --at 17000").exitCode, 2);
    EXPECT_FALSE(std::filesystem::exists(dir_.File("out.png")));
    // A folder that does not exist: the block without the line, and exit 1.
    velotest::CommandResult run = Play("--at 17000 --snapshot missing/out.png");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.find("snapshot:"), std::string::npos) << run.out;
    EXPECT_NE(velotest::ReadFile(dir_.File("stderr")).find("missing/out.png"), std::string::npos);
}

}  // namespace
