/*
 * Tests bracketed command scripts at three levels: splitting text into commands, running commands
 * through a session, and mapping single codes to a document format or a language. The session
 * tests put a fake recognizer under the session that returns text made from the file name, so page
 * order and language can be read off the written document and the list of calls. A session keeps
 * its input, output, language and format from one script to the next, and the tests lean on this
 * by sending each command as a script of its own.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <fstream>

#include "commandscript.h"
#include "pelx/testing/isolatedtest.h"
#include "testpage.h"

namespace {

using pelx::ocrengine::DocumentFormat;
using pelx::ocrengine::PageText;
using pelx::ocrengine::Recognition;
using pelx::ocrserver::Command;
using pelx::ocrserver::parseCommands;
using pelx::ocrserver::ScriptSession;

// Recognises every image as one page naming the file and the language.
class FakeRecognizer : public pelx::ocrengine::PageRecognizer {
public:
    // The call is noted before the file is looked for, so failed attempts are listed too.
    // "pelx4.tif" with "deu" is noted as "pelx4.tif:deu" and gives the line "page pelx4".
    Recognition recognize(const std::filesystem::path& image,
                          const std::string& language) override {
        calls.push_back(image.filename().string() + ":" + language);
        Recognition r;
        if (!std::filesystem::exists(image)) {
            r.error = "no such image";
            return r;
        }
        r.ok = true;
        // The nested braces are page, paragraph and line: one paragraph holding one line.
        r.pages.push_back(PageText{{{"page " + image.stem().string()}}});
        return r;
    }
    std::vector<std::string> calls;
};

// An empty list stands for "must be refused", so a row can't ask for a text that parses well but
// holds no commands.
struct ParseCase {
    const char* text;
    std::vector<std::pair<std::string, std::string>> commands;  // empty: malformed
};

// GoogleTest finds this by the parameter's type and prints the script text in place of the
// struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const ParseCase& k) {
    return os << '"' << k.text << '"';
}

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, SplitsBracketedCommands) {
    const auto& k = GetParam();
    const auto parsed = parseCommands(k.text);
    if (k.commands.empty()) {
        EXPECT_FALSE(parsed) << k.text;
        return;
    }
    ASSERT_TRUE(parsed) << k.text;
    // Commands are reduced to name and argument pairs so that they compare directly with the
    // table; their third member is not checked here.
    std::vector<std::pair<std::string, std::string>> got;
    for (const Command& c : *parsed)
        got.emplace_back(c.name, c.arguments);
    EXPECT_EQ(got, k.commands) << k.text;
}

// The rows fix these rules: names come back in upper case while arguments keep theirs, blanks may
// stand between commands, and commas stay inside the one argument string. Refused are an empty
// text, a bare name, an unclosed bracket or parenthesis, an empty name, and text after the last
// command.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseTest,
    ::testing::Values(ParseCase{"[MINIMIZE]", {{"MINIMIZE", ""}}},
                      ParseCase{"[input](/a b/pelx1.tif)", {{"INPUT", "/a b/pelx1.tif"}}},
                      ParseCase{"[OUTPUT](/d/ocr1.rtf,NEW) [SCAN]",
                                {{"OUTPUT", "/d/ocr1.rtf,NEW"}, {"SCAN", ""}}},
                      ParseCase{"[FMTTEXT](28,1,0)", {{"FMTTEXT", "28,1,0"}}},
                      ParseCase{"[STATUSFILELOG](c:\\ocr.log)", {{"STATUSFILELOG", "c:\\ocr.log"}}},
                      ParseCase{"", {}}, ParseCase{"SCAN", {}}, ParseCase{"[SCAN", {}},
                      ParseCase{"[INPUT](/a", {}}, ParseCase{"[]", {}},
                      ParseCase{"[SCAN] trailing", {}}));

class ScriptTest : public pelx::testing::IsolatedTest {
protected:
    // The file is made on first use and holds no real picture, which is enough because the fake
    // recognizer only asks whether it exists.
    std::filesystem::path page(int n) {
        auto p = tempDir() / ("pelx" + std::to_string(n) + ".tif");
        if (!std::filesystem::exists(p))
            std::ofstream(p) << "image";
        return p;
    }
    // Clearing first keeps a message from an earlier script from satisfying a later check.
    bool run(const std::string& text) {
        error.clear();
        return session.runText(text, &error);
    }
    // Must stand before the session, which is built on it and calls it: members are constructed in
    // this order and destroyed in reverse.
    FakeRecognizer recognizer;
    ScriptSession session{recognizer};
    std::string error;
};

TEST_F(ScriptTest, ThreePagesMakeOneDocumentInPageOrder) {
    const auto out = tempDir() / "ocr1.txt";
    ASSERT_TRUE(run("[LANGUAGE_OCR](2)"));
    // Code 27 selects plain text, so the whole document can be compared exactly below.
    ASSERT_TRUE(run("[FMTTEXT](27,1,0)"));
    ASSERT_TRUE(run("[INPUT](" + page(4).string() + ")"));
    ASSERT_TRUE(run("[OUTPUT](" + out.string() + ",NEW)"));
    ASSERT_TRUE(run("[SCAN]"));
    // Language and format are not sent again; "deu" in the later calls shows that they carry over.
    for (int n : {5, 6}) {
        ASSERT_TRUE(run("[INPUT](" + page(n).string() + ")"));
        ASSERT_TRUE(run("[OUTPUT](" + out.string() + ",APPEND)"));
        ASSERT_TRUE(run("[SCAN]"));
    }
    EXPECT_EQ(recognizer.calls,
              (std::vector<std::string>{"pelx4.tif:deu", "pelx5.tif:deu", "pelx6.tif:deu"}));
    EXPECT_EQ(pelx::ocrtest::documentText(out), "page pelx4\n\f\npage pelx5\n\f\npage pelx6\n");

    // NEW replaces what an earlier run left.
    ASSERT_TRUE(run("[OUTPUT](" + out.string() + ",NEW)[SCAN]"));
    // No new input was given, so the scan reads page 6 again and its text is all that is left.
    EXPECT_EQ(pelx::ocrtest::documentText(out), "page pelx6\n");
}

TEST_F(ScriptTest, CommandsThatCannotBeCarriedOutFail) {
    // Has to come first, while the session still has neither input nor output.
    EXPECT_FALSE(run("[SCAN]")) << "no input or output yet";
    EXPECT_FALSE(run("[LANGUAGE_OCR](99)"));
    EXPECT_FALSE(run("[LANGUAGE_OCR](x)"));
    EXPECT_FALSE(run("[FMTTEXT]"));
    EXPECT_FALSE(run("[INPUT]()"));
    // A missing image is accepted as input; the failure comes with the scan, which passes on the
    // recognizer's message and creates no output file.
    ASSERT_TRUE(run("[INPUT](" + (tempDir() / "missing.tif").string() + ")"));
    ASSERT_TRUE(run("[OUTPUT](" + (tempDir() / "o.txt").string() + ",NEW)"));
    EXPECT_FALSE(run("[SCAN]"));
    EXPECT_NE(error.find("no such image"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(tempDir() / "o.txt"));
    // A path with commas keeps them; settings without effect are accepted.
    ASSERT_TRUE(run("[OUTPUT](" + (tempDir() / "a,b.txt").string() + ",APPEND)"));
    // In "a,b.txt,APPEND" only the last comma sets off the mode; the first belongs to the name.
    EXPECT_EQ(session.output().filename(), "a,b.txt");
    EXPECT_TRUE(session.appending());
    EXPECT_TRUE(
        run("[VIEWAFTERSCAN](OFF)[PAGEANALYSIS](ON)[INTERLEARN](OFF)"
            "[DISABLEWNGNOWINDOW](ON)[STATUSFILELOG](c:\\ocr.log)[MINIMIZE]"));
    // The end command merely raises a flag for the caller to read; the script itself still
    // succeeds.
    EXPECT_FALSE(session.endRequested());
    EXPECT_TRUE(run("[ENDAPPLICATION]"));
    EXPECT_TRUE(session.endRequested());
}

struct CodeCase {
    const char* arguments;
    DocumentFormat format;
};
std::ostream& operator<<(std::ostream& os, const CodeCase& k) {
    return os << k.arguments;
}

class FormatCodeTest : public ::testing::TestWithParam<CodeCase> {};

// Hands the session a ready-made command, without the parser, and passes null for the error text.
TEST_P(FormatCodeTest, TextFormatCodeChoosesTheDocument) {
    FakeRecognizer r;
    ScriptSession s(r);
    ASSERT_TRUE(s.run({"FMTTEXT", GetParam().arguments, true}, nullptr));
    EXPECT_EQ(s.format(), GetParam().format) << GetParam().arguments;
}

// The row "12" shows that the further numbers may be absent and that a code outside the listed
// ones gives plain text.
INSTANTIATE_TEST_SUITE_P(Codes, FormatCodeTest,
                         ::testing::Values(CodeCase{"28,1,0", DocumentFormat::Rtf},
                                           CodeCase{"37,1,0", DocumentFormat::Rtf},
                                           CodeCase{"26,0,0", DocumentFormat::Rtf},
                                           CodeCase{"35,1,0", DocumentFormat::Html},
                                           CodeCase{"43,1,0", DocumentFormat::WordProcessor},
                                           CodeCase{"27,1,0", DocumentFormat::Text},
                                           CodeCase{"12", DocumentFormat::Text}));

TEST(LanguageTable, ProductNumbersMapToInstalledRecognitionData) {
    const std::pair<int, const char*> table[] = {
        {1, "eng"},  {2, "deu"},  {3, "fra"},  {4, "spa"},      {5, "ita"},
        {10, "nld"}, {11, "por"}, {55, "kor"}, {56, "chi_sim"}, {57, "chi_tra"}};
    for (const auto& [number, language] : table)
        EXPECT_EQ(pelx::ocrengine::tesseractLanguage(number), language) << number;
    // The numbers have gaps: 6 follows directly on the run 1 to 5 and still has no language.
    EXPECT_FALSE(pelx::ocrengine::tesseractLanguage(0));
    EXPECT_FALSE(pelx::ocrengine::tesseractLanguage(6));
}

}  // namespace
