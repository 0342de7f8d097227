/*
 * Turns the words after "follow" into a FollowOptions, reading from left to right and stopping at
 * the first one it can't accept. An option that takes a value consumes the next word as well, and
 * a repeated option overwrites the earlier value. Conflicts between options are judged after the
 * loop, so their order on the command line doesn't matter.
 */
#include "hosts/desktop/follow_options.h"

#include <charconv>
#include <string>

namespace {

// A lead beyond a minute is a typing mistake, not a wish.
constexpr int kMaxLeadMs = 60000;

}  // namespace

std::optional<FollowOptions> ParseFollowOptions(const std::vector<std::string>& args,
                                                std::string& error) {
    FollowOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i on to the value, so the loop doesn't read it again as an option. It returns null
        // with error set when the command line ends first.
        auto value = [&]() -> const std::string* {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--terminal") {
            o.terminal = true;
        } else if (a == "--blocks") {
            o.blocks = true;
        } else if (a == "--overlay") {
            o.overlay = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--player") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            if (v->empty()) {
                error = "--player needs a name";
                return std::nullopt;
            }
            o.player = *v;
        } else if (a == "--autostart") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            if (*v != "on" && *v != "off") {
                error = "--autostart takes on or off, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.autostart = *v == "on";
        } else if (a == "--lead") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            const char* end = v->data() + v->size();
            auto [stop, ec] = std::from_chars(v->data(), end, o.leadMs);
            // The whole word must be a number: "-250" passes, "250ms" leaves stop short of end,
            // and "90000" parses but is out of range.
            if (v->empty() || ec != std::errc() || stop != end || o.leadMs < -kMaxLeadMs ||
                o.leadMs > kMaxLeadMs) {
                error = "--lead needs milliseconds within " + std::to_string(kMaxLeadMs) +
                        " of 0, not \"" + *v + "\"";
                return std::nullopt;
            }
        } else {
            error = a.rfind("-", 0) == 0 ? "unknown option " + a : "unexpected argument " + a;
            return std::nullopt;
        }
    }
    // The bar is a window on the desktop: no use where the lyric goes to the terminal.
    if (o.overlay && (o.terminal || o.blocks)) {
        // With both --terminal and --blocks given, the message names --terminal.
        error = std::string("--overlay shows on the desktop, not with ") +
                (o.terminal ? "--terminal" : "--blocks");
        return std::nullopt;
    }
    return o;
}
