/*
 * Checks that pages added to a document file in separate calls stay one document in every format,
 * and that RTF output is plain seven-bit text with matching braces. The first test appends three
 * pages, counts closing marks and page breaks in the raw bytes, then reads the text back to check
 * order and escaping. The second walks through RTF rendered in memory, without a file.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>

#include "document.h"
#include "pelx/atomicfile.h"
#include "pelx/testing/isolatedtest.h"
#include "testpage.h"

namespace {

using pelx::ocrengine::DocumentFormat;
using pelx::ocrengine::PageText;

// Moves on by one character after each match, so overlapping matches count. An empty `what`
// matches at every position ("ab" gives 3), which is why callers must leave out an empty mark.
int count(const std::string& s, const std::string& what) {
    int n = 0;
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        ++n;
    return n;
}

struct FormatCase {
    const char* file;
    DocumentFormat format;
    const char* closing;    // appears once, at the end
    const char* pageBreak;  // between pages
};

std::ostream& operator<<(std::ostream& os, const FormatCase& k) {
    return os << k.file;
}

class DocumentTest : public pelx::testing::IsolatedTest,
                     public ::testing::WithParamInterface<FormatCase> {};

TEST_P(DocumentTest, AppendedPagesStayInsideOneDocument) {
    const auto& k = GetParam();
    EXPECT_EQ(pelx::ocrengine::formatForExtension(k.file), k.format);
    const auto out = tempDir() / k.file;
    // The ampersand and angle brackets need escaping in HTML and XML; the next page's braces and
    // backslash need it in RTF, and its last characters take two and three bytes in UTF-8.
    const PageText one{{{"Dear Mrs Collins,"}, {"first line", "second & <line>"}}};
    const PageText two{{{"Page {two} \\ caf\xC3\xA9 \xE4\xB8\xAD"}}};
    const PageText three{{{"page three"}}};
    std::string error;
    ASSERT_TRUE(pelx::ocrengine::writeDocument(out, k.format, std::span(&one, 1), true, &error))
        << error;  // appending to nothing makes a new document
    ASSERT_TRUE(pelx::ocrengine::writeDocument(out, k.format, std::span(&two, 1), true, &error));
    ASSERT_TRUE(pelx::ocrengine::writeDocument(out, k.format, std::span(&three, 1), true, &error));

    std::string bytes;
    ASSERT_TRUE(pelx::readWholeFile(out, &bytes));
    if (*k.closing) {
        EXPECT_EQ(count(bytes, k.closing), 1) << bytes;
        // The search starts 20 bytes before the place the mark would have as the very last text,
        // so at most 20 bytes, such as outer end tags, may follow it.
        EXPECT_NE(bytes.find(k.closing, bytes.size() - std::strlen(k.closing) - 20),
                  std::string::npos);
    }
    // Three pages have two breaks between them. This counts substrings, so a longer RTF control
    // word beginning with "\page" would raise the number.
    EXPECT_EQ(count(bytes, k.pageBreak), 2) << bytes;
    const std::string text = pelx::ocrtest::documentText(out);
    const auto at = [&](const char* w) { return text.find(w); };
    // These stop the test on a miss, because npos is the largest value and a missing later text
    // would pass the "less than" checks below.
    ASSERT_NE(at("Dear Mrs Collins,"), std::string::npos) << text;
    ASSERT_NE(at("second & <line>"), std::string::npos) << text;
    ASSERT_NE(at("Page {two} \\ caf\xC3\xA9 \xE4\xB8\xAD"), std::string::npos) << text;
    EXPECT_LT(at("Dear"), at("Page {two}"));
    EXPECT_LT(at("Page {two}"), at("page three"));

    // Writing anew drops the earlier pages.
    ASSERT_TRUE(pelx::ocrengine::writeDocument(out, k.format, std::span(&three, 1), false, &error));
    EXPECT_EQ(pelx::ocrtest::documentText(out).find("Dear"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DocumentTest,
    ::testing::Values(
        FormatCase{"ocr1.txt", DocumentFormat::Text, "", "\f"},
        FormatCase{"ocr1.rtf", DocumentFormat::Rtf, "", "\\page"},
        FormatCase{"ocr1.htm", DocumentFormat::Html, "</body>", "page-break-before"},
        FormatCase{"ocr1.doc", DocumentFormat::WordProcessor, "</w:body>", "w:type=\"page\""},
        FormatCase{"ocr1.hwp", DocumentFormat::WordProcessor, "</w:body>", "w:type=\"page\""}));

TEST(RtfDocument, IsSevenBitWithBalancedGroups) {
    const PageText page{{{"{brace} caf\xC3\xA9 \xF0\x9F\x98\x80"}}};
    const std::string rtf =
        pelx::ocrengine::renderDocument(DocumentFormat::Rtf, std::span(&page, 1));
    int depth = 0;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        EXPECT_LT(static_cast<unsigned char>(rtf[i]), 0x80u);
        if (rtf[i] == '\\') {
            // Stepping over the next character keeps \{ and \} out of the depth; of a control word
            // only the first letter is passed over.
            ++i;  // an escaped character or a control word
            continue;
        }
        if (rtf[i] == '{')
            ++depth;
        if (rtf[i] == '}')
            --depth;
        // Checked at each step, since "}{" would also end at depth 0.
        EXPECT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0);
    // A character beyond 16 bits is its two UTF-16 halves.
    EXPECT_NE(rtf.find("\\u-10179?\\u-8704?"), std::string::npos) << rtf;
    // 233 fits RTF's signed 16-bit number as it is; the halves above do not, so 55357 is written
    // as 55357 - 65536 = -10179. The "?" is what readers without Unicode show.
    EXPECT_NE(rtf.find("caf\\u233?"), std::string::npos);
}

}  // namespace
