/*
 * Turns the arguments of velo-wmp into WmpOptions in one pass from left to right. Each argument is
 * first offered to the step parser the hosts share, then compared with the player's own options;
 * what is left is a song unless it starts with "--". Shared steps and clicks end up in one list,
 * so the script keeps the order of the command line. The first bad argument stops the parse with a
 * message.
 */
#include "hosts/wmp/player/wmp_options.h"

#include "hosts/common/int_argument.h"

namespace {

// X,Y or X,Y,right.
bool ParseClick(const std::string& text, ClickStep& click) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    const size_t second = text.find(',', comma + 1);
    const std::string x = text.substr(0, comma);
    // In "5,6,right" the commas are at 1 and 3, so y is the 3 - 1 - 1 = 1 character between them.
    // Without a second comma, y is the rest of the text.
    const std::string y = text.substr(
        comma + 1, second == std::string::npos ? std::string::npos : second - comma - 1);
    if (second != std::string::npos) {
        const std::string button = text.substr(second + 1);
        if (button != "right" && button != "left") return false;
        click.right = button == "right";
    }
    // Each coordinate must fit the 16 bits a mouse message has for it.
    return ParseIntArgument(x, click.x) && ParseIntArgument(y, click.y) && click.x >= 0 &&
           click.y >= 0 && click.x <= 0xFFFF && click.y <= 0xFFFF;
}

}  // namespace

std::optional<WmpOptions> ParseWmpOptions(const std::vector<std::string>& args,
                                          std::string& error) {
    WmpOptions o;
    // The shared steps in the order given; a snapshot belongs to the --at just before it.
    std::vector<ScriptStep> shared;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // After a click, the latest shared step is still the --at before it, and the code below
        // would write that step over the click.
        if (a == "--snapshot" && !o.steps.empty() && !o.steps.back().shared) {
            error = "--snapshot comes right after an --at";
            return std::nullopt;
        }
        const size_t before = shared.size();
        const StepArgument step = TakeStepArgument(args, i, true, shared, error);
        if (step == StepArgument::Error) return std::nullopt;
        if (step == StepArgument::Taken) {
            // A larger list means a new step. An unchanged size means the argument altered the
            // last one, as --snapshot does to its --at, so the copy in o.steps is refreshed.
            if (shared.size() > before) {
                o.steps.push_back({shared.back(), {}});
            } else {
                o.steps.back().shared = shared.back();
            }
            continue;
        }
        if (a == "--list") {
            o.list = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--effect") {
            if (!TakeOptionValue(args, i, o.effect, error)) return std::nullopt;
            if (o.effect.empty()) {
                error = "--effect needs a name";
                return std::nullopt;
            }
        } else if (a == "--title") {
            if (!TakeOptionValue(args, i, o.title, error)) return std::nullopt;
        } else if (a == "--author") {
            if (!TakeOptionValue(args, i, o.author, error)) return std::nullopt;
        } else if (a == "--length") {
            int n = 0;
            if (!TakeLengthValue(args, i, n, error)) return std::nullopt;
            o.lengthMs = n;
        } else if (a == "--click") {
            std::string value;
            if (!TakeOptionValue(args, i, value, error)) return std::nullopt;
            WmpStep click;
            if (!ParseClick(value, click.click)) {
                error = "--click takes X,Y or X,Y,right with X and Y from 0 to 65535, not \"" +
                        value + "\"";
                return std::nullopt;
            }
            o.steps.push_back(click);
        } else if (a.rfind("--", 0) == 0) {
            error = "unknown option " + a;
            return std::nullopt;
        } else {
            o.songs.push_back(a);
        }
    }
    // Checked after the loop, so --list may stand before or after what it conflicts with.
    if (o.list) {
        if (!o.songs.empty() || !o.steps.empty() || !o.effect.empty()) {
            error = "--list takes no song, effect or step";
            return std::nullopt;
        }
        return o;
    }
    if (o.songs.empty()) {
        error = "no song given";
        return std::nullopt;
    }
    return o;
}
