#include <gtest/gtest.h>

#include <sstream>

#include "pelregcommand.h"
#include "pelx/registry.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/testing/printcase.h"

namespace pelx::pelreg {
namespace {

struct Result {
    int code;
    std::string out;
    std::string err;
};

Result pelreg(std::vector<std::string> args) {
    std::ostringstream out, err;
    int code = run(args, out, err);
    return {code, out.str(), err.str()};
}

class PelregTest : public pelx::testing::IsolatedTest {};

struct SetCase {
    const char* label;
    std::vector<std::string> setArgs;  // after "set KEY VALUE"
    int setCode;
    std::string printed;  // by "get" after a successful set
};
using pelx::testing::PrintTo;

class PelregSet : public PelregTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(PelregSet, PrintsWhatWasSet) {
    const SetCase& c = GetParam();
    std::vector<std::string> args = {"set", "HKLM\\SOFTWARE\\Vantle\\pelx", "V"};
    args.insert(args.end(), c.setArgs.begin(), c.setArgs.end());
    Result set = pelreg(args);
    ASSERT_EQ(set.code, c.setCode) << set.err;
    if (c.setCode != kOk) {
        EXPECT_NE(set.err.find("pelreg: "), std::string::npos);
        EXPECT_EQ(pelreg({"get", "SOFTWARE\\Vantle\\pelx", "V"}).code, kNotFound);
        return;
    }
    Result get = pelreg({"get", "HKEY_LOCAL_MACHINE\\software\\vantle\\PELX", "v"});
    EXPECT_EQ(get.code, kOk) << get.err;
    EXPECT_EQ(get.out, c.printed);
}

INSTANTIATE_TEST_SUITE_P(
    Types, PelregSet,
    ::testing::Values(
        SetCase{"sz_default_type", {"hello world"}, kOk, "hello world\n"},
        SetCase{"sz", {"--type", "sz", "C:\\dir \"x\""}, kOk, "C:\\dir \"x\"\n"},
        SetCase{"expand", {"--type=expand", "%DataDir%\\img"}, kOk, "%DataDir%\\img\n"},
        SetCase{"dword_decimal", {"--type", "dword", "31"}, kOk, "31\n"},
        SetCase{"dword_hex", {"--type", "dword", "0x1F"}, kOk, "31\n"},
        SetCase{"dword_max", {"--type", "dword", "4294967295"}, kOk, "4294967295\n"},
        SetCase{"dword_too_big", {"--type", "dword", "4294967296"}, kUsage, ""},
        SetCase{"dword_hex_too_long", {"--type", "dword", "0x123456789"}, kUsage, ""},
        SetCase{"dword_not_number", {"--type", "dword", "12a"}, kUsage, ""},
        SetCase{"binary_spaced", {"--type", "binary", "01 02 FF"}, kOk, "01 02 ff\n"},
        SetCase{"binary_args", {"--type", "binary", "ab", "01,00"}, kOk, "ab 01 00\n"},
        SetCase{"binary_empty", {"--type", "binary", ""}, kOk, "\n"},
        SetCase{"binary_odd", {"--type", "binary", "123"}, kUsage, ""},
        SetCase{"binary_not_hex", {"--type", "binary", "0g"}, kUsage, ""},
        SetCase{"multi",
                {"--type", "multi", "one", "two words", "three"},
                kOk,
                "one\ntwo words\nthree\n"},
        SetCase{"multi_empty_string", {"--type", "multi", "a", ""}, kUsage, ""},
        SetCase{"dash_data_after_end", {"--type", "sz", "--", "--odd"}, kOk, "--odd\n"},
        SetCase{"single_dash_data", {"-x"}, kOk, "-x\n"},
        SetCase{"unknown_type", {"--type", "qword", "1"}, kUsage, ""},
        SetCase{"two_data_for_sz", {"a", "b"}, kUsage, ""}, SetCase{"no_data", {}, kUsage, ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PelregTest, ListDeleteAndExport) {
    ASSERT_EQ(pelreg({"set", "SOFTWARE\\Vantle\\pelx\\Env", "Language", "ENU"}).code, kOk);
    ASSERT_EQ(pelreg({"set", "SOFTWARE\\Vantle\\pelx", "", "default"}).code, kOk);
    ASSERT_EQ(pelreg({"set", "SOFTWARE\\Vantle\\pelx", "Count", "--type", "dword", "10"}).code,
              kOk);
    ASSERT_EQ(pelreg({"set", "SOFTWARE\\Vantle\\pelx\\Devices", "x", "1"}).code, kOk);

    Result list = pelreg({"list", "SOFTWARE\\Vantle\\pelx"});
    EXPECT_EQ(list.code, kOk);
    EXPECT_EQ(list.out, "Devices\\\nEnv\\\n@=\"default\"\n\"Count\"=dword:0000000a\n");
    EXPECT_EQ(pelreg({"get", "SOFTWARE\\Vantle\\pelx"}).out, "default\n");
    EXPECT_EQ(pelreg({"list", "HKLM"}).out, "SOFTWARE\\\n");

    Result exported = pelreg({"export"});
    EXPECT_EQ(exported.code, kOk);
    EXPECT_EQ(exported.out, *registry::exportText());
    EXPECT_NE(exported.out.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantle\\pelx\\Env]\n"
                                "\"Language\"=\"ENU\"\n"),
              std::string::npos);

    EXPECT_EQ(pelreg({"delete", "SOFTWARE\\Vantle\\pelx", "Count"}).code, kOk);
    EXPECT_EQ(pelreg({"get", "SOFTWARE\\Vantle\\pelx", "Count"}).code, kNotFound);
    EXPECT_EQ(pelreg({"delete", "SOFTWARE\\Vantle\\pelx", "Count"}).code, kNotFound);
    EXPECT_EQ(pelreg({"delete", "HKLM\\SOFTWARE\\Vantle"}).code, kOk);
    Result gone = pelreg({"list", "SOFTWARE\\Vantle\\pelx\\Env"});
    EXPECT_EQ(gone.code, kNotFound);
    EXPECT_EQ(gone.err, "pelreg: key \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantle\\pelx\\Env\" not found\n");
    EXPECT_EQ(pelreg({"delete", "HKLM"}).code, kUsage);
    EXPECT_EQ(pelreg({"list", "SOFTWARE"}).out, "");
}

TEST_F(PelregTest, UsageAndErrors) {
    Result none = pelreg({});
    EXPECT_EQ(none.code, kUsage);
    EXPECT_NE(none.err.find("pelreg get KEY [VALUE]"), std::string::npos);
    Result help = pelreg({"--help"});
    EXPECT_EQ(help.code, kOk);
    EXPECT_NE(help.out.find("Exit codes"), std::string::npos);
    EXPECT_EQ(pelreg({"--version"}).out.rfind("pelreg ", 0), 0u);
    EXPECT_EQ(pelreg({"get", "A", "--type", "sz"}).code, kUsage) << "--type is for set only";
    EXPECT_EQ(pelreg({"frobnicate"}).code, kUsage);
    EXPECT_EQ(pelreg({"get"}).code, kUsage);
    EXPECT_EQ(pelreg({"get", "A", "B", "C"}).code, kUsage);
    EXPECT_EQ(pelreg({"list", "A", "--bogus"}).code, kUsage);
    EXPECT_EQ(pelreg({"export", "extra"}).code, kUsage);
    Result missing = pelreg({"get", "SOFTWARE\\Nothing", "X"});
    EXPECT_EQ(missing.code, kNotFound);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(pelreg({"set", "SOFTWARE\\a\nb", "X", "1"}).code, kUsage);
}

}  // namespace
}  // namespace pelx::pelreg
