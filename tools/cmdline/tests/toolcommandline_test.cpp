// The tools' shared command line: what reaches the tool as arguments and
// option values, and what is refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pelx/testing/printcase.h"
#include "toolcommandline.h"

namespace pelx::tools {
namespace {

using Parsed = ToolCommandLine::Parsed;

// One command line and what parse must make of it. An empty `size` means that the option is not
// given.
struct LineCase {
    const char* name;
    std::vector<std::string> args;
    Parsed parsed;
    std::vector<std::string> positional;  // when parsed is Run
    std::string size;                     // the --size value, when given
};
using pelx::testing::PrintTo;

class ParseCase : public ::testing::TestWithParam<LineCase> {};

// Runs each line against one option with a value and one flag.
TEST_P(ParseCase, GivesTheToolItsArguments) {
    const LineCase& c = GetParam();
    ToolCommandLine line("tool", "usage: tool COMMAND\n");
    // The third text names the value, and this is what makes the option take one. "hold" has none
    // and so is a flag.
    line.addOption({"size", "Buffer size.", "N"});
    line.addOption({"hold", "Keeps holding."});
    ASSERT_EQ(line.parse(c.args), c.parsed) << line.error();
    // For help, version and errors the outcome is all there is to check.
    if (c.parsed != Parsed::Run)
        return;
    EXPECT_EQ(line.positional(), c.positional);
    EXPECT_EQ(line.isSet("size"), !c.size.empty());
    EXPECT_EQ(line.value("size"), c.size);
}

// The lines around a single dash matter most: "-12", "-x" and "-" are no options of this tool and
// must arrive unchanged, also as the value of --size. After "--" even "-h" is an argument, and the
// "--" itself is dropped. A missing value, or a value given to a flag, is refused just like an
// unknown option.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseCase,
    ::testing::Values(
        LineCase{"OptionsAnywhere", {"get", "--size", "4", "f"}, Parsed::Run, {"get", "f"}, "4"},
        LineCase{"OptionWithEquals", {"get", "--size=6"}, Parsed::Run, {"get"}, "6"},
        LineCase{"NegativeNumberIsAnArgument",
                 {"set", "n", "-12"},
                 Parsed::Run,
                 {"set", "n", "-12"},
                 ""},
        LineCase{
            "SingleDashWordIsAnArgument", {"set", "-x", "-"}, Parsed::Run, {"set", "-x", "-"}, ""},
        LineCase{"DashWordAsOptionValue", {"get", "--size", "-5"}, Parsed::Run, {"get"}, "-5"},
        LineCase{"DoubleDashEndsOptions",
                 {"set", "--", "--v", "-h"},
                 Parsed::Run,
                 {"set", "--v", "-h"},
                 ""},
        LineCase{"ShortHelp", {"get", "-h"}, Parsed::Help, {}, ""},
        LineCase{"LongHelp", {"--help"}, Parsed::Help, {}, ""},
        LineCase{"Version", {"--version"}, Parsed::Version, {}, ""},
        LineCase{"UnknownOption", {"get", "--bogus"}, Parsed::Bad, {}, ""},
        LineCase{"MissingValue", {"get", "--size"}, Parsed::Bad, {}, ""},
        LineCase{"ValueForAFlag", {"get", "--hold=1"}, Parsed::Bad, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the order of the help's parts by comparing the positions at which they are found.
TEST(ToolCommandLine, HelpListsTheCommandsThenTheOptionsThenTheNotes) {
    ToolCommandLine line("tool", "usage: tool COMMAND\n", "Exit status: 0 done.\n");
    line.addOption({"size", "Buffer size.", "N"});
    const std::string help = line.help();
    const auto usage = help.find("usage: tool COMMAND");
    const auto size = help.find("--size N");
    const auto notes = help.find("Exit status");
    EXPECT_EQ(usage, 0u);
    EXPECT_NE(help.find("-h, --help"), std::string::npos);
    EXPECT_NE(help.find("--version"), std::string::npos);
    // npos is the largest value, so this check alone would pass if "--size N" were absent. The
    // next one fails then, since npos is less than nothing, and the last one catches absent notes.
    EXPECT_LT(usage, size);
    EXPECT_LT(size, notes);
    EXPECT_NE(notes, std::string::npos);
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix "tool ".
    EXPECT_EQ(line.version().rfind("tool ", 0), 0u);
}

}  // namespace
}  // namespace pelx::tools
