// Reading the skin section: references, polygons, locations, commands, and
// whole sections that are refused.

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

#include "skindef.h"

namespace pelx::autoprompt {
namespace {

// Checks the skin reader from the inside out: first the parsers for single values, fed from tables
// of cases or with literal texts, then readSkinSet on a whole section held in memory. The parsers
// answer with an optional that is empty when a text is refused; the section reader gives either a
// skin set or an error that points to the faulty entry. The section tests start from one valid
// section and alter a single key at a time, so a refusal can be traced to that change.
struct RefCase {
    const char* name;
    const char* text;
    bool ok;
    int kind;
    const char* value;
};
// GoogleTest finds this overload by argument type and uses it to print a case, which would
// otherwise appear as raw bytes.
void PrintTo(const RefCase& c, std::ostream* os) {
    *os << c.name << " \"" << c.text << "\"";
}

class ResourceRefTest : public ::testing::TestWithParam<RefCase> {};

TEST_P(ResourceRefTest, Parses) {
    const RefCase& c = GetParam();
    auto r = parseResourceRef(c.text);
    ASSERT_EQ(r.has_value(), c.ok);
    // For refused texts the kind and value columns are mere fillers and are not compared.
    if (c.ok) {
        EXPECT_EQ(r->kind, c.kind);
        EXPECT_EQ(r->value, c.value);
    }
}

// Only the first comma separates kind from value, so "1,3 0,0 10,0 5,5" gives kind 1 and keeps the
// later commas. A tab ends the value, which leaves room for a comment after it. Kind 0 requires a
// number, kind 1 takes free text, and neither may be empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResourceRefTest,
    ::testing::Values(RefCase{"resource", "0,123", true, 0, "123"},
                      RefCase{"text", "1,Scan a page", true, 1, "Scan a page"},
                      RefCase{"textWithCommas", "1,3 0,0 10,0 5,5", true, 1, "3 0,0 10,0 5,5"},
                      RefCase{"tabEndsValue", "1,Copy\tcomment", true, 1, "Copy"},
                      RefCase{"badKind", "2,123", false, 0, ""},
                      RefCase{"noComma", "0", false, 0, ""},
                      RefCase{"emptyValue", "1,", false, 0, ""},
                      RefCase{"resourceNotANumber", "0,abc", false, 0, ""},
                      RefCase{"empty", "", false, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct PolygonCase {
    const char* name;
    const char* text;
    int points;  // -1: refused
};
void PrintTo(const PolygonCase& c, std::ostream* os) {
    *os << c.name << " \"" << c.text << "\"";
}

class PolygonTest : public ::testing::TestWithParam<PolygonCase> {};

TEST_P(PolygonTest, Parses) {
    const PolygonCase& c = GetParam();
    auto p = parsePolygon(c.text);
    // A negative count marks a text that must be refused, so there are no points to compare.
    if (c.points < 0) {
        EXPECT_FALSE(p.has_value());
        return;
    }
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(static_cast<int>(p->size()), c.points);
}

// The first number says how many points follow, and each needs two numbers. "5 0 0 10 0 5 5"
// promises five but holds three pairs and is refused, while the surplus 99 99 after three complete
// pairs is ignored. Fewer than three points make no area. Blanks and commas separate equally, in
// any mixture.
INSTANTIATE_TEST_SUITE_P(
    Cases, PolygonTest,
    ::testing::Values(PolygonCase{"blanks", "3 0 0 10 0 5 5", 3},
                      PolygonCase{"commas", "4,0,0,10,0,10,10,0,10", 4},
                      PolygonCase{"mixed", "3  0,0 , 10 0,5   5", 3},
                      PolygonCase{"extraNumbersIgnored", "3 0 0 10 0 5 5 99 99", 3},
                      PolygonCase{"tooFewPairs", "5 0 0 10 0 5 5", -1},
                      PolygonCase{"oddLastPair", "3 0 0 10 0 5", -1},
                      PolygonCase{"belowThree", "2 0 0 10 10", -1},
                      PolygonCase{"notANumber", "3 0 0 a 0 5 5", -1}, PolygonCase{"empty", "", -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocationTest, TakesTwoNumbersWithBlanksOrCommas) {
    EXPECT_EQ(parseLocation("12 34"), QPoint(12, 34));
    EXPECT_EQ(parseLocation("12,34"), QPoint(12, 34));
    // One number is not padded with a zero; the location is refused.
    EXPECT_FALSE(parseLocation("12").has_value());
}

TEST(CommandTest, FunctionForms) {
    // The fields are kind, module key, flags and function. Flag 1 passes the window and 2 passes
    // an argument, so 3 asks for both.
    auto c = parseCommand("0,PropertyPages,1,PROP_StartScan");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->kind, HotSpotCommand::Kind::Function);
    EXPECT_EQ(c->moduleKey, "PropertyPages");
    EXPECT_TRUE(c->passWindow);
    EXPECT_FALSE(c->passArgument);
    EXPECT_EQ(c->function, "PROP_StartScan");

    // Without an argument the name ends at a blank.
    c = parseCommand("0,PropertyPages,0,PROP_CloseAutoPrompt trailing words");
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->passWindow);
    EXPECT_EQ(c->function, "PROP_CloseAutoPrompt");

    // After the function name the rest of the line is one argument, so its own comma does not
    // split it.
    c = parseCommand("0,Mod,3,Fn,some text, with a comma");
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->passWindow && c->passArgument);
    EXPECT_EQ(c->function, "Fn");
    EXPECT_EQ(c->argument, "some text, with a comma");

    c = parseCommand("0,Mod,2,Fn");  // a missing argument is empty
    ASSERT_TRUE(c);
    EXPECT_EQ(c->argument, "");
}

TEST(CommandTest, ProgramForms) {
    // With flag 1 the window option and the message option come before the program's own
    // arguments. The blanks behind "-h" and "-m" are dropped.
    auto c = parseCommand("1,PELVIEWR,1,-h ,-m ,-s");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->kind, HotSpotCommand::Kind::Program);
    EXPECT_TRUE(c->passWindow);
    EXPECT_EQ(c->windowOption, "-h");
    EXPECT_EQ(c->messageOption, "-m");
    EXPECT_EQ(c->arguments, "-s");

    // With flag 0 there are no option fields, and the arguments may be missing altogether.
    c = parseCommand("1,PELXFLOG,0");
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->passWindow);
    EXPECT_EQ(c->arguments, "");
}

// In order: empty text, unknown kind, no flags, no function, flags above 3, empty module key, and
// a program that is to get the window but lacks its message option.
TEST(CommandTest, RefusesWhatIsIncomplete) {
    for (const char* bad :
         {"", "2,Mod,0,Fn", "0,Mod", "0,Mod,1", "0,Mod,7,Fn", "0,,1,Fn", "1,Mod,1,-h"})
        EXPECT_FALSE(parseCommand(bad).has_value()) << bad;
}

// A section in memory, and resource strings 500.. for kind 0 texts.
class SkinSectionTest : public ::testing::Test {
protected:
    // Builds a section that is valid as it stands. Only the floating skin has a hot spot; the
    // other two have just a background. The mouse polygon is given as string 501, so reading it
    // also exercises the resource lookup.
    void SetUp() override {
        values_ = {{"FWindowRegion", "1,4 0 0 100 0 100 50 0 50"},
                   {"FBackground", "1,/skins/f.png"},
                   {"HBackground", "1,/skins/h.png"},
                   {"VBackground", "1,/skins/v.png"},
                   {"FNumHotSpots", "1"},
                   {"FHotSpotToolTip1", "0,500"},
                   {"FHotSpotCommand1", "0,PropertyPages,1,PROP_StartScan"},
                   {"FHotSpotHighlight1", "1,/skins/f-scan.png"},
                   {"FHotSpotDrawLoc1", "1,10,10"},
                   {"FHotSpotMouseCheck1", "0,501"}};
        strings_ = {{500, "Scan"}, {501, "3 10 10 40 10 25 40"}};
    }
    // The lambdas look into the maps when they are called, so a test changes values_ first and
    // then reads. A key that is absent gives nullopt, which differs from an empty value.
    SkinReadResult read() {
        SkinSource s;
        s.raw = [this](const std::string& k) -> std::optional<std::string> {
            auto it = values_.find(k);
            return it == values_.end() ? std::nullopt : std::optional(it->second);
        };
        // The test values contain no macros, so the expanded text equals the raw one.
        s.expanded = s.raw;
        s.resourceText = [this](unsigned id) -> std::optional<std::string> {
            auto it = strings_.find(id);
            return it == strings_.end() ? std::nullopt : std::optional(it->second);
        };
        return readSkinSet(s);
    }
    std::map<std::string, std::string> values_;
    std::map<unsigned, std::string> strings_;
};

TEST_F(SkinSectionTest, ReadsTheSkinsWithResourceAndLiteralReferences) {
    auto r = read();
    ASSERT_TRUE(r.skins) << r.error;
    EXPECT_EQ(r.skins->windowRegion.size(), 4u);
    ASSERT_EQ(r.skins->skins[kFloating].hotSpots.size(), 1u);
    const HotSpotDef& h = r.skins->skins[kFloating].hotSpots[0];
    // The tool tip stays a reference to string 500, whereas the polygon below has already been
    // resolved to its three points.
    EXPECT_EQ(h.toolTip, (ResourceRef{0, "500"}));
    EXPECT_EQ(h.drawLoc, QPoint(10, 10));
    EXPECT_EQ(h.mouseCheck.size(), 3u);
    // A skin without a hot-spot count is accepted with an empty list.
    EXPECT_TRUE(r.skins->skins[kHorizontal].hotSpots.empty());
}

TEST_F(SkinSectionTest, RefusesWithAMessageNamingTheKey) {
    struct Change {
        const char* key;
        const char* value;  // nullptr: removed
        const char* inError;
    };
    // The polygon claims 6 points but has 3 pairs, and "0,999" names a string that does not exist,
    // so the error shows its number. With the only count set to 0 no skin has a hot spot left, and
    // the error speaks of all three.
    for (Change c :
         {Change{"FHotSpotMouseCheck1", "1,6 10 10 40 10 25 40", "FHotSpotMouseCheck1"},
          Change{"FHotSpotToolTip1", "3,Scan", "FHotSpotToolTip1"},
          Change{"FHotSpotDrawLoc1", nullptr, "FHotSpotDrawLoc1"},
          Change{"FHotSpotCommand1", "9,x", "FHotSpotCommand1"},
          Change{"HBackground", "1,", "HBackground"}, Change{"FWindowRegion", "0,999", "999"},
          Change{"FNumHotSpots", "0", "none of the three skins"}}) {
        // Rebuilds the full section, which undoes the change of the previous round, including a
        // removed key.
        SetUp();
        if (c.value)
            values_[c.key] = c.value;
        else
            values_.erase(c.key);
        auto r = read();
        EXPECT_FALSE(r.skins) << c.key;
        EXPECT_NE(r.error.find(c.inError), std::string::npos) << r.error;
    }
}

}  // namespace
}  // namespace pelx::autoprompt
