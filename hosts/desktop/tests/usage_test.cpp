// velo --help and each command's --help on standard output; a command line velo can't
// run answered with the usage on standard error and exit code 2.
#include <gtest/gtest.h>

#include <string>

#include "testing/run_command.h"
#include "testing/temp_dir.h"

namespace {

using velotest::ReadFile;

// Each test gets its own temporary directory and runs velo inside it. No test here writes a
// song.mp3 or a pack there, so help and usage errors have to come from the arguments alone.
class Usage : public ::testing::Test {
  protected:
    // Runs velo with args; standard error is kept in Errors().
    velotest::CommandResult Velo(const std::string& args) {
        // The shell splits args, so an empty string starts velo with no arguments at all. The
        // redirection empties the err file at every run, so Errors() tells of the latest run only.
        return velotest::RunCommand("cd " + dir_.path().string() + " && " VELO_BIN_DIR "/velo " +
                                    args + " 2>" + dir_.File("err"));
    }
    std::string Errors() { return ReadFile(dir_.File("err")); }

    velotest::TempDir dir_;
};

TEST_F(Usage, HelpNamesEveryCommandAndEachCommandsHelpGivesItsUsageAndExamples) {
    for (const char* args : {"--help", "-h", "help"}) {
        velotest::CommandResult run = Velo(args);
        EXPECT_EQ(run.exitCode, 0) << args;
        // rfind with position 0 can match only at the very start, so the usage has to be the first
        // thing printed.
        EXPECT_EQ(run.out.rfind("usage: velo COMMAND", 0), 0u) << run.out;
        for (const char* command : {"follow", "play", "find", "pack"}) {
            // The line break and two spaces before the name and the space after it match the
            // command's own row in the list, not a mention in an example such as "  velo play
            // song.mp3".
            EXPECT_NE(run.out.find(std::string("\n  ") + command + " "), std::string::npos)
                << command;
        }
    }
    struct Case {
        const char* command;
        const char* option;  // one the usage line must name
    } cases[] = {
        {"play", "--title T"},
        {"find", "--artist A"},
        {"pack", "PACK..."},
        {"follow", "[--autostart on|off]"},
    };
    for (const Case& c : cases) {
        const std::string command = c.command;
        // Help must win wherever it is asked for: right after the command, after other arguments,
        // or through the help command.
        for (const std::string& args :
             {command + " --help", command + " song.mp3 -h", "help " + command}) {
            velotest::CommandResult run = Velo(args);
            EXPECT_EQ(run.exitCode, 0) << args;
            EXPECT_EQ(Errors(), "") << args;
            EXPECT_EQ(run.out.rfind("usage: velo " + command + " ", 0), 0u) << run.out;
            EXPECT_NE(run.out.find(c.option), std::string::npos) << run.out;
            // Every example is one line that runs this command.
            size_t examples = run.out.find("\nexamples:\n");
            ASSERT_NE(examples, std::string::npos) << run.out;
            // 11 is the length of the heading searched for: nine characters of "examples:" and a
            // line break on either side.
            std::string rest = run.out.substr(examples + 11);
            ASSERT_FALSE(rest.empty()) << args;
            for (size_t at = 0; at < rest.size();) {
                size_t end = rest.find('\n', at);
                const std::string line = rest.substr(at, end - at), head = "  velo " + command;
                // The name must end the line or be followed by a space, so "velo player" would not
                // pass for play. A blank line or text after the examples fails here too.
                EXPECT_TRUE(line == head || line.rfind(head + " ", 0) == 0) << line;
                at = end + 1;
            }
        }
    }
}

// Each error must open the output and the usage must start a later line. An unknown command gets
// velo's general usage, even when --help follows it, while a known one gets its own.
TEST_F(Usage, WhatCanNotRunGetsTheUsageOnStandardErrorAndExitCodeTwo) {
    struct Case {
        const char* args;
        const char* error;
        const char* usage;
    } cases[] = {
        {"", "velo: no command given\n", "usage: velo COMMAND"},
        {"dance", "velo: no command dance\n", "usage: velo COMMAND"},
        {"dance --help", "velo: no command dance\n", "usage: velo COMMAND"},
        {"play song.mp3 --loud", "velo: unknown option --loud\n", "usage: velo play SONG"},
        {"play", "velo: no song given\n", "usage: velo play SONG"},
        {"find song.mp3 --loud", "velo: unknown option --loud\n", "usage: velo find SONG"},
        {"pack lyrics.zip --loud", "velo: unknown option --loud\n", "usage: velo pack PACK"},
    };
    for (const Case& c : cases) {
        velotest::CommandResult run = Velo(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args;
        EXPECT_EQ(run.out, "") << c.args;
        const std::string errors = Errors();
        EXPECT_EQ(errors.rfind(c.error, 0), 0u) << errors;
        EXPECT_NE(errors.find(std::string("\n") + c.usage), std::string::npos) << errors;
    }
}

}  // namespace
