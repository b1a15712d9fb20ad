/*
 * Checks how a module's program, arguments and optional debugger are joined into one command line,
 * and that the line splits back into the intended arguments. Each row gives the parts, the exact
 * line and the argument list. The test builds the line, compares it, and then feeds it to the
 * splitter that follows Windows quoting rules. Quoting and splitting are thus tested as a pair,
 * without starting a process.
 */
#include <gtest/gtest.h>

#include "pelx/process.h"
#include "pelx/testing/printcase.h"
#include "pelx/utils/modulelaunch.h"

using namespace pelx::utils;

namespace {

// A line of nullopt means that the parts must be refused. The argument list is then never
// compared, so such rows leave it empty.
struct CommandCase {
    const char* name;
    ModuleCommandParts parts;
    std::optional<std::string> line;
    std::vector<std::string> argv;  // as the program receives it
};
using pelx::testing::PrintTo;

class ModuleCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ModuleCommandTest, BuildsALineThatSplitsIntoTheRightArguments) {
    const auto& c = GetParam();
    const auto line = buildModuleCommandLine(c.parts);
    EXPECT_EQ(line, c.line);
    // A refused command has nothing to split, and dereferencing the empty optional would be
    // undefined.
    if (line) {
        EXPECT_EQ(pelx::splitWindowsCommandLine(*line), c.argv);
    }
}

// Fills the parts for one row. The system directory is fixed, so rows whose program starts with a
// star give the same result on every machine.
ModuleCommandParts parts(std::string program, std::string args = {}, bool debug = false,
                         std::string debugger = {}) {
    ModuleCommandParts p;
    p.program = std::move(program);
    p.arguments = std::move(args);
    p.underDebugger = debug;
    p.debugger = std::move(debugger);
    p.systemDirectory = "/usr/bin";
    return p;
}

// "/opt/" has 5 characters and 254 more make 259, the longest program path accepted.
const std::string kLong259 = "/opt/" + std::string(254, 'p');
// '"' + 259 + '"  ' + args = 520 characters with 257 characters of arguments.
const std::string kArgs257 = std::string(257, 'a');

INSTANTIATE_TEST_SUITE_P(
    Lines, ModuleCommandTest,
    ::testing::Values(
        CommandCase{"Plain",
                    parts("/opt/pelx/pelvwr03", "-s -h 12 -m 3033"),
                    "\"/opt/pelx/pelvwr03\"  -s -h 12 -m 3033",
                    {"/opt/pelx/pelvwr03", "-s", "-h", "12", "-m", "3033"}},
        CommandCase{"NoArguments",
                    parts("/opt/pelx/pelstr03"),
                    "\"/opt/pelx/pelstr03\"  ",
                    {"/opt/pelx/pelstr03"}},
        CommandCase{"ProgramWithBlanks",
                    parts("/opt/my pelx/pelvwr03", "-p"),
                    "\"/opt/my pelx/pelvwr03\"  -p",
                    {"/opt/my pelx/pelvwr03", "-p"}},
        CommandCase{"QuotedPathArgument",
                    parts("/opt/v", "-f \"/tmp/my scan.tif\""),
                    "\"/opt/v\"  -f \"/tmp/my scan.tif\"",
                    {"/opt/v", "-f", "/tmp/my scan.tif"}},
        CommandCase{"ShellCharactersStayText",
                    parts("/opt/v", "\"a;b $(id) `x` | y\""),
                    "\"/opt/v\"  \"a;b $(id) `x` | y\"",
                    {"/opt/v", "a;b $(id) `x` | y"}},
        CommandCase{"BackslashesBeforeQuote",
                    parts("/opt/v", "\"C:\\dir\\\\\" x"),
                    "\"/opt/v\"  \"C:\\dir\\\\\" x",
                    {"/opt/v", "C:\\dir\\", "x"}},
        CommandCase{"StarBackslashIsTheSystemDirectory",
                    parts("*\\pelhelper", "-q"),
                    "\"/usr/bin/pelhelper\"  -q",
                    {"/usr/bin/pelhelper", "-q"}},
        CommandCase{"StarSlash", parts("*/tool"), "\"/usr/bin/tool\"  ", {"/usr/bin/tool"}},
        CommandCase{"Debugger",
                    parts("/opt/pelx/pelvwr03", "-s", true, "/usr/bin/gdb"),
                    "\"/usr/bin/gdb\" \"/opt/pelx/pelvwr03\"  -s",
                    {"/usr/bin/gdb", "/opt/pelx/pelvwr03", "-s"}},
        CommandCase{"DebugFlagWithoutDebugger",
                    parts("/opt/v", "-s", true, ""),
                    "\"/opt/v\"  -s",
                    {"/opt/v", "-s"}},
        CommandCase{"DebuggerNotAsked",
                    parts("/opt/v", "-s", false, "/usr/bin/gdb"),
                    "\"/opt/v\"  -s",
                    {"/opt/v", "-s"}},
        CommandCase{"NoProgram", parts(""), std::nullopt, {}},
        CommandCase{"Program259", parts(kLong259), "\"" + kLong259 + "\"  ", {kLong259}},
        CommandCase{"Program260", parts(kLong259 + "x"), std::nullopt, {}},
        CommandCase{"StarExpandsPast259", parts("*/" + std::string(251, 'p')), std::nullopt, {}},
        CommandCase{"Line520",
                    parts(kLong259, kArgs257),
                    "\"" + kLong259 + "\"  " + kArgs257,
                    {kLong259, kArgs257}},
        CommandCase{"Line521", parts(kLong259, kArgs257 + "a"), std::nullopt, {}},
        CommandCase{
            "DebuggerPushesPast520", parts(kLong259, kArgs257, true, "/g"), std::nullopt, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
