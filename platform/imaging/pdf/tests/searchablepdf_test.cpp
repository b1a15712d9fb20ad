// A searchable PDF of the simulated device's sample letter: the words come
// back out of the PDF as text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

#include "pdftools.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/pdfocr.h"
#include "pelx/testing/isolatedtest.h"

namespace pelx::imaging {
namespace {

namespace fs = std::filesystem;
using namespace pdftest;

// Lower-case words without their punctuation, counted.
std::map<std::string, int> wordsOf(const std::string& text) {
    std::map<std::string, int> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) {
        std::string clean;
        // Punctuation inside a word is dropped without splitting it: "12,50" becomes "1250". The
        // casts are needed because the character functions are undefined for negative char values.
        for (char c : w)
            if (std::isalnum(static_cast<unsigned char>(c)))
                clean += char(std::tolower(static_cast<unsigned char>(c)));
        // A token made only of punctuation, such as a lone dash, leaves nothing to count.
        if (!clean.empty())
            ++words[clean];
    }
    return words;
}

// Does not check for the tools in SetUp, so the language test below also runs where they are not
// installed.
class SearchablePdfTest : public pelx::testing::IsolatedTest {};

TEST_F(SearchablePdfTest, SampleLetterTextComesBack) {
    if (!havePdfTools())
        GTEST_SKIP() << "poppler-utils not installed";
    const fs::path samples = PELX_SAMPLES_DIR;
    std::ifstream listed(samples / "letter.txt");
    ASSERT_TRUE(listed) << "no sample letter in " << samples;
    // The text file beside the picture says what the letter contains and is the measure for the
    // recognised words.
    const std::map<std::string, int> expected =
        wordsOf({std::istreambuf_iterator<char>(listed), std::istreambuf_iterator<char>()});

    const fs::path pdf = tempDir() / "letter.pdf";
    std::string error;
    ASSERT_EQ(writeSearchablePdfFromFile(samples / "letter.png", pdf, "eng", &error), kSuccess)
        << error;
    const std::map<std::string, int> found = wordsOf(runTool("pdftotext", {pdf.string(), "-"}));
    int total = 0, back = 0;
    std::string missing;
    for (const auto& [word, count] : expected) {
        total += count;
        const auto it = found.find(word);
        // Extra finds do not make up for misses elsewhere: a word expected 5 times and found 7
        // times counts 5, one found 3 times counts 3 and is listed as missing.
        const int got = it == found.end() ? 0 : std::min(count, it->second);
        back += got;
        if (got < count)
            missing += word + " ";
    }
    RecordProperty("words_back", back);
    // At least 95%, in whole numbers: of 200 words 190 must come back. Recognition is not expected
    // to be perfect.
    EXPECT_GE(back * 100, total * 95) << back << " of " << total << "; missing: " << missing;

    // The page itself is unchanged by the text over it.
    ImageRecord letter;
    ASSERT_EQ(loadFile(samples / "letter.png", letter), kSuccess);
    // Tolerance 0: the stored image must match the letter in every pixel's brightness.
    EXPECT_EQ(differingShare(letter, extractWithPdfimages(pdf, 1, tempDir()), 0), 0.0);
}

TEST_F(SearchablePdfTest, MissingLanguageIsAnError) {
    ImageRecord page = makeTextPage(200, 100, 8, 100);
    std::vector<PdfTextWord> words;
    std::string error;
    EXPECT_EQ(recognizeWords(page, "xx_nonexistent", words, &error), kErrFailure);
    // The message has to name the language, so that a user can tell which data is missing.
    EXPECT_NE(error.find("xx_nonexistent"), std::string::npos);
}

}  // namespace
}  // namespace pelx::imaging
