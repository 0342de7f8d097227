/*
 * Keeps the text of velo and its commands in one table and prints from it in two ways. Help goes
 * to standard output as usage plus details and returns 0; a mistake goes to standard error as the
 * error, the usage lines and a pointer to --help, and returns 2. Both look the command up through
 * Find, and help for an unknown command turns into a usage error, so its exit code is 2 as well.
 */
#include "hosts/desktop/usage.h"

#include <cstdio>

namespace {

// Usage and details are apart because a mistake is answered with the usage alone. The views point
// at string literals, which last as long as the program.
struct CommandText {
    std::string_view name;  // "" for velo itself
    std::string_view usage;
    std::string_view details;
};

// The texts are joined as they stand, so each usage ends in a line break and each details text
// begins with a blank line. usage_test.cpp relies on the layout: usage starts with "usage: velo
// NAME ", and the details end with "examples:" and one indented command per line. A new command
// also needs its row in the list of the first entry.
constexpr CommandText kCommands[] = {
    {"", "usage: velo COMMAND [OPTIONS]\n",
     "\n"
     "Shows the lyric of the song playing, line by line in time with the music.\n"
     "\n"
     "commands:\n"
     "  follow   show the lyric of what a media player plays (any MPRIS player)\n"
     "  play     play songs on a built-in clock and show their lyric\n"
     "  find     show how the lyric of a song is searched for and which one loads\n"
     "  pack     list the lyrics in ZIP and RAR lyric packs\n"
     "\n"
     "`velo COMMAND --help` tells more about each.\n"
     "\n"
     "examples:\n"
     "  velo follow\n"
     "  velo play song.mp3\n"},
    {"follow",
     "usage: velo follow [--player NAME] [--lead MS] [--overlay | --terminal | --blocks]\n"
     "                   [--autostart on|off]\n",
     "\n"
     "Follows the media players on the session bus (mpv, VLC, Rhythmbox, a browser...)\n"
     "and shows the lyric of the song the playing one plays, in the lyric window on a\n"
     "desktop (closing it ends velo follow) and in the terminal otherwise. Ctrl-C ends it.\n"
     "\n"
     "  --player NAME       follow this player only (the end of its bus name: mpv, vlc)\n"
     "  --lead MS           show each line this much early (default 300)\n"
     "  --overlay           also show the current line in a bar over the desktop's\n"
     "                      windows; clicks pass through it, Ctrl+Alt and drag move it\n"
     "  --terminal          show the lyric in the terminal even on a desktop\n"
     "  --autostart on|off  start with the desktop session from now on, or no longer\n"
     "  --blocks            print what the lyric window shows each time its line changes\n"
     "\n"
     "examples:\n"
     "  velo follow\n"
     "  velo follow --player vlc --lead 500\n"
     "  velo follow --overlay\n"
     "  velo follow --autostart on\n"},
    {"play",
     "usage: velo play SONG [SONG...] [--title T] [--artist A] [--length MS] [--terminal]\n"
     "                 [--verbose]\n"
     "       velo play SONG [--at MS [--snapshot FILE.png] | --key + | --key - |\n"
     "                 --command ID]... [--verbose]\n",
     "\n"
     "Plays the songs one after another on a clock and shows each one's lyric, in a\n"
     "window on a desktop and in the terminal otherwise. The title and artist come\n"
     "from the song's tags where --title and --artist do not give them. With steps\n"
     "nothing plays: each --at reports that position and prints what the lyric window\n"
     "shows.\n"
     "\n"
     "  --title T       the title to search the lyric by\n"
     "  --artist A      the artist to search the lyric by\n"
     "  --length MS     the song's length (else it ends a little after its last line)\n"
     "  --at MS         report the position MS and print the lyric window\n"
     "  --key + or -    press the key in the lyric window: half a second later or earlier\n"
     "  --command ID    send the command ID to the lyric window\n"
     "  --snapshot FILE write the lyric window after the --at before it as a PNG picture\n"
     "  --terminal      show the lyric in the terminal even on a desktop\n"
     "  --verbose       diagnostics on standard error instead of the log\n"
     "\n"
     "At a terminal, + and - shift the lyric by half a second, s stores the timing in\n"
     "the lyric file and q quits.\n"
     "\n"
     "examples:\n"
     "  velo play song.mp3\n"
     "  velo play one.flac two.ogg --artist \"The Singer\"\n"
     "  velo play song.mp3 --at 1500 --key + --at 1500\n"
     "  velo play song.mp3 --at 1500 --snapshot window.png\n"},
    {"find", "usage: velo find SONG [--title T] [--artist A] [--verbose]\n",
     "\n"
     "Reports the song as a player would and lists the lyric candidates in the order\n"
     "they were found, marking the one chosen and the one loaded. Exits 0 when a lyric\n"
     "loaded, 1 when none did.\n"
     "\n"
     "examples:\n"
     "  velo find song.mp3\n"
     "  velo find song.mp3 --title \"My Song\" --artist \"The Singer\"\n"},
    {"pack", "usage: velo pack PACK... [--title T [--artist A]] [--verbose]\n",
     "\n"
     "Lists the lyric entries found in the ZIP and RAR lyric packs named, or with\n"
     "--title the candidates a song change would take from them, then their count.\n"
     "\n"
     "examples:\n"
     "  velo pack lyrics.zip\n"
     "  velo pack lyrics.zip more.rar --title \"My Song\" --artist \"The Singer\"\n"},
};

// Matches the whole name, case included, and returns a pointer into the constant table, which
// stays valid. The empty name finds velo's own entry; an unknown name gives null.
const CommandText* Find(std::string_view command) {
    for (const CommandText& c : kCommands) {
        if (c.name == command) return &c;
    }
    return nullptr;
}

}  // namespace

// Compares whole arguments at any position, so {"song.mp3", "-h"} asks for help and "--helpful"
// does not.
bool AsksForHelp(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") return true;
    }
    return false;
}

int PrintHelp(std::string_view command) {
    const CommandText* c = Find(command);
    // The empty command selects the general usage: "dance" prints "velo: no command dance", then
    // velo's own usage, and returns 2.
    if (!c) return UsageError("", "no command " + std::string(command));
    // A string_view carries its length and promises no closing null character, so the text is
    // written by size rather than as a C string.
    fwrite(c->usage.data(), 1, c->usage.size(), stdout);
    fwrite(c->details.data(), 1, c->details.size(), stdout);
    return 0;
}

int UsageError(std::string_view command, std::string_view error) {
    const CommandText* c = Find(command);
    // The table's entry with the empty name makes this second lookup succeed, so c can be used
    // below without another check.
    if (!c) c = Find("");
    std::string text = "velo: " + std::string(error) + "\n" + std::string(c->usage);
    // The hint is built from command as passed, not from the entry found: "play" gives `velo play
    // --help`, and the empty name gives `velo --help` without a doubled space.
    text += "`velo " + std::string(command.empty() ? "" : std::string(command) + " ") +
            "--help` tells more.\n";
    fwrite(text.data(), 1, text.size(), stderr);
    // The fixed result lets a caller report a mistake and end with its exit code in one return
    // statement, as PrintHelp does.
    return 2;
}
