#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <map>
#include <sstream>

#include "pelmsg03.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/testing/resmodulebuilder.h"
#include "pelx/viewer/errorreport.h"

using namespace pelx::viewer;

namespace {

// The class table as the product's documentation writes it.
struct Row {
    int cls;
    uint32_t message;
    uint32_t help;
    // Single numbers and inclusive ranges separated by commas, as "107-108".
    const char* magnitudes;
};
// The message numbers don't follow the class numbers: class 9 has 7583 and class 10 has 7581.
// Class 0 takes the magnitudes that belong to no other class.
const Row kRows[] = {
    {1, 7572, 10100, "1, 3, 81, 107-108, 124-125"},
    {2, 7573, 10102, "4, 7"},
    {3, 7575, 10104, "6, 10"},
    {4, 7576, 10106, "8"},
    {5, 7577, 10108,
     "9, 11-12, 15, 23, 27, 70-72, 101, 109-113, 115-119, 121-123, 129, 140-142, 144"},
    {6, 7578, 10102, "130"},
    {7, 7579, 7004, "29, 100"},
    {8, 7580, 7004, "79-80, 82-90"},
    {9, 7583, 7004,
     "2, 13, 16-19, 21-22, 24-26, 28, 30-65, 73-78, 105-106, 120, 126-128, 143, 145-146"},
    {10, 7581, 7004, "14, 103-104"},
    {11, 7582, 7004, "20"},
    {12, 7574, 10102, "5, 102, 114"},
    {0, 7584, 7004, "0, 66-69, 91-99, 131-139, 147-150"},
};

// The pointers lead into kRows, which lives as long as the program, so the map may be returned and
// kept.
std::map<int, const Row*> expectedByMagnitude() {
    std::map<int, const Row*> out;
    for (const Row& r : kRows) {
        std::stringstream in(r.magnitudes);
        std::string item;
        while (std::getline(in, item, ',')) {
            int a = 0, b = 0;
            // "107-108" yields two numbers. A single "81" yields one and leaves b at 0, so b is
            // set to a and the loop below runs once.
            if (std::sscanf(item.c_str(), "%d-%d", &a, &b) != 2)
                b = a;
            for (int m = a; m <= b; ++m) {
                EXPECT_EQ(out.count(m), 0u) << "magnitude " << m << " in two rows";
                out[m] = &r;
            }
        }
    }
    return out;
}

// The code line is a template with places for the code and the position. Other ids give their own
// number as text, so the expected message shows which id was asked for.
std::string lookup(uint32_t id) {
    if (id == kStringCodeLine)
        return " (code %d at %d)";
    return "msg" + std::to_string(id);
}

TEST(ErrorReporter, EveryMagnitudeAgainstTheClassTable) {
    const auto expected = expectedByMagnitude();
    // Must stop the test on failure, since expected.at() below throws for a magnitude that no row
    // lists.
    ASSERT_EQ(expected.size(), 151u);  // 0..150, each once
    for (int m = 0; m <= 151; ++m) {
        SCOPED_TRACE("magnitude " + std::to_string(m));
        // For m = 8 the row is class 4, so the text must be "msg7576 (code -8 at 123456)". Code 0
        // gets a box too, that of class 0.
        const auto box = composeErrorBox(-m, 123456, lookup);
        if (m == 151) {  // beyond the table
            EXPECT_FALSE(box);
            continue;
        }
        ASSERT_TRUE(box);
        const Row& row = *expected.at(m);
        EXPECT_EQ(box->text, "msg" + std::to_string(row.message) + " (code " + std::to_string(-m) +
                                 " at 123456)");
        EXPECT_EQ(box->caption, row.cls == 7 ? 7464u : 7585u);
        // The help number sits in the low 16 bits of the flags: 7004 is 0x1B5C, which makes
        // 0x810F1B5C.
        EXPECT_EQ(box->flags, 0x810F0000u | row.help);
        EXPECT_EQ(errorClassFor(m).number, row.cls);
    }
}

TEST(ErrorReporter, SuccessAndExtremes) {
    // 1 means success and gives no box, while -1, of the same magnitude, is an error.
    EXPECT_FALSE(composeErrorBox(1, 1, lookup));
    EXPECT_TRUE(composeErrorBox(-1, 1, lookup));
    EXPECT_TRUE(composeErrorBox(150, 1, lookup));  // positive codes by magnitude too
    // The most negative code: its magnitude is 2^31, far beyond the table.
    EXPECT_EQ(codeMagnitude(INT32_MIN), 2147483648LL);
    EXPECT_FALSE(composeErrorBox(INT32_MIN, 1, lookup));
    EXPECT_FALSE(composeErrorBox(INT32_MAX, 1, lookup));
}

// The first two %d take the code and the place. The %s and the third %d have no value and must
// come out as they stand, which a plain printf call with this template could not promise.
TEST(ErrorReporter, StrayPercentInTheCodeLineIsShown) {
    const auto box = composeErrorBox(-8, 7, [](uint32_t id) -> std::string {
        return id == kStringCodeLine ? " 100%s %d/%d %d" : "x";
    });
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, "x 100%s -8/7 %d");
}

// The cut applies to the message alone. The code line is added after it and stays whole, so the
// text here is 1024 characters long.
TEST(ErrorReporter, LongMessageCutAt1023) {
    const auto box = composeErrorBox(-8, 7, [](uint32_t id) -> std::string {
        return id == kStringCodeLine ? "!" : std::string(2000, 'm');
    });
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, std::string(1023, 'm') + "!");
}

class ErrorBoxShown : public pelx::testing::IsolatedTest {};

TEST_F(ErrorBoxShown, ExactTextThroughTheMessageBoxLibrary) {
    const auto script = tempDir() / "answers.txt";
    const auto transcript = tempDir() / "boxes.txt";
    std::ofstream(script) << "default OK\n";
    ASSERT_TRUE(VantleMsgSetScript(script.c_str(), transcript.c_str()));
    // Magnitude 29 belongs to class 7, so message 7579 and caption 7464 are wanted. The usual
    // caption 7585 is loaded as well, so that choosing it would not go unnoticed.
    HINSTANCE module = pelx::testing::loadStringModule(tempDir() / "v.ENU",
                                                       {{7579, "The operation was stopped."},
                                                        {7586, " (imaging code %d, place %d)"},
                                                        {7464, "Stopped"},
                                                        {7585, "Image Viewer"}});
    ASSERT_NE(module, 0u);
    EXPECT_TRUE(reportImagingError(0, -29, 5130001, module, 1, 77));
    // A success code shows nothing and returns false, which is why the transcript must hold a
    // single line at the end.
    EXPECT_FALSE(reportImagingError(0, 1, 5130001, module, 1, 78));
    VantleMsgSetScript(nullptr, nullptr);
    FreeResModule(module);

    std::ifstream in(transcript);
    std::stringstream all;
    all << in.rdbuf();
    const std::string line = all.str();
    EXPECT_NE(line.find("code=0x810F1B5C"), std::string::npos) << line;
    EXPECT_NE(line.find("The operation was stopped. (imaging code -29, place 5130001)"),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("Stopped"), std::string::npos) << line;
    // The literal stands for doubled backslashes, the form in which the transcript writes them.
    EXPECT_NE(line.find("\\\\pelviewr\\\\Viewr"), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
}

}  // namespace
