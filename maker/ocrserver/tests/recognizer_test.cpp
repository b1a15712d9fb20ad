/*
 * Runs the real Tesseract recognizer, so the outcome depends on the language data installed on the
 * machine. One test asks for the data of each language number in use, the other renders a small
 * page, reads it back and then tries a file that does not exist.
 */
#include <gtest/gtest.h>

#include "pelx/testing/isolatedtest.h"
#include "recognizer.h"
#include "testpage.h"

namespace {

class RecognizerTest : public pelx::testing::IsolatedTest {};

TEST_F(RecognizerTest, EveryProductLanguageHasRecognitionData) {
    for (int number : {1, 2, 3, 4, 5, 10, 11, 55, 56, 57}) {
        const auto language = pelx::ocrengine::tesseractLanguage(number);
        ASSERT_TRUE(language) << number;
        // Does not stop the loop, so one run names every language that is missing.
        EXPECT_TRUE(pelx::ocrengine::TesseractRecognizer::languageAvailable(*language))
            << *language << " is not installed (scripts/packages.txt)";
    }
    EXPECT_FALSE(pelx::ocrengine::TesseractRecognizer::languageAvailable("xx_none"));
}

TEST_F(RecognizerTest, ReadsTheWordsOfAOneBitTiffPage) {
    const auto image = tempDir() / "pelx1.tif";
    const std::vector<std::string> lines{"Invoice number 4711", "Delivery on Thursday morning"};
    ASSERT_TRUE(pelx::ocrtest::renderShortPage(image, lines));
    pelx::ocrengine::TesseractRecognizer r;
    const auto result = r.recognize(image, "eng");
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.pages.size(), 1u);
    std::string text;
    for (const auto& paragraph : result.pages[0].paragraphs)
        for (const auto& line : paragraph)
            text += line + "\n";
    // Recall ignores extra words but needs all seven expected ones: 7/7 is exactly 1.0, one miss
    // gives about 0.86.
    EXPECT_EQ(pelx::ocrtest::wordRecall("Invoice number 4711 Delivery on Thursday morning", text),
              1.0)
        << text;

    // The same recognizer must report a missing file through its result, with a reason.
    const auto bad = r.recognize(tempDir() / "missing.tif", "eng");
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(bad.error.empty());
}

}  // namespace
