/*
 * Tests the fax page models without a window, against the in-memory FakeDevice. Most tests put
 * objects and parameters on the device, call readAll, change the model through its setters, call
 * apply and compare the write log. The log is compared in order, so the sequence in which a model
 * writes its objects is part of what is tested. The fixture gives each test its own device and ini
 * paths, and the parameterised suites run one body over a table of named cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fakedevice.h"
#include "pelx/fax/faxmodels.h"
#include "pelx/profile.h"
#include "pelx/testing/isolatedtest.h"

namespace pelx::fax {
namespace {

using sheets::DoxValue;
using sheets::kTypeBytes;
using sheets::kTypeCollection;
using sheets::kTypeEnum;
using sheets::kTypeInteger;
using sheets::kTypeText;
using testing::FakeDevice;

DoxValue n(int64_t v) {
    return DoxValue::ofNumber(v);
}

// Packs two 16-bit numbers, high byte first, each followed by two zero bytes: dpi(300, 300) gives
// 1, 44, 0, 0, 1, 44, 0, 0.
std::vector<uint8_t> dpi(int x, int y) {
    return {uint8_t(x >> 8), uint8_t(x), 0, 0, uint8_t(y >> 8), uint8_t(y), 0, 0};
}

// Looks for the object anywhere in the log, for tests where order and repeats do not matter.
bool wrote(const FakeDevice& d, WORD object) {
    return std::count(d.writes.begin(), d.writes.end(), object) > 0;
}

class FaxModelTest : public pelx::testing::IsolatedTest {
protected:
    // The base class is set up first, before tempDir() is used. Neither ini file is created here,
    // so a test starts without keys unless it writes some.
    void SetUp() override {
        IsolatedTest::SetUp();
        dev.ini = (tempDir() / "device.ini").string();
        dev.prodIni = (tempDir() / "product.ini").string();
    }
    std::string ini(const std::string& file, const char* section, const char* key) {
        char buf[256] = {};
        GetPrivateProfileString(section, key, "<none>", buf, sizeof buf, file.c_str());
        return buf;
    }
    FakeDevice dev;
};

// ---- Quality ------------------------------------------------------------------

struct QualityCase {
    // The first three values after the name are put on the device; the last three are what the
    // controls should then show.
    const char* name;
    std::vector<uint8_t> resolution;
    int64_t level, photo;
    int resolutionIndex, levelIndex;
    bool photoShown;
};
// GoogleTest finds this by argument type and prints the case name in failure messages instead of
// raw bytes.
void PrintTo(const QualityCase& c, std::ostream* os) {
    *os << c.name;
}

class QualityRead : public FaxModelTest, public ::testing::WithParamInterface<QualityCase> {};

TEST_P(QualityRead, MapsDeviceValuesToControls) {
    const auto& c = GetParam();
    dev.put(65, kTypeBytes, DoxValue::ofBytes(c.resolution));
    dev.put(64, kTypeInteger, n(c.level));
    dev.put(66, kTypeEnum, n(c.photo));
    dev.params[kParmErrorCorrection] = 0;
    QualityModel m(&dev);
    m.readAll(dev, nullptr);
    EXPECT_EQ(m.resolutionIndex(), c.resolutionIndex);
    EXPECT_EQ(m.levelIndex(), c.levelIndex);
    EXPECT_EQ(m.photo(), c.photoShown);
    EXPECT_FALSE(m.errorCorrection());
}

// An unlisted resolution such as 200x200 falls to index 1. Levels need no exact match: 30 gives
// index 2, and 101 gives the last index, 4. Photo value 2 counts as on, except together with
// 203x98, where the model clears it.
INSTANTIATE_TEST_SUITE_P(
    Cases, QualityRead,
    ::testing::Values(QualityCase{"standard", dpi(203, 98), 0, 1, 0, 0, false},
                      QualityCase{"fine_level_exact", dpi(203, 196), 75, 1, 1, 3, false},
                      QualityCase{"unknown_200x200_is_fine", dpi(200, 200), 30, 1, 1, 2, false},
                      QualityCase{"above_100_is_last", dpi(300, 300), 101, 2, 2, 4, true},
                      QualityCase{"photo_with_standard_cleared", dpi(203, 98), 50, 2, 0, 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The first apply writes object 66 alone, because readAll turned photo off while the device still
// holds 2. Level 30 is left alone although its index stands for 50 when written, since the user
// did not change it.
TEST_F(FaxModelTest, QualityWritesOnlyChangesAndCorrections) {
    dev.put(65, kTypeBytes, DoxValue::ofBytes(dpi(203, 98)));
    dev.put(64, kTypeInteger, n(30));
    dev.put(66, kTypeEnum, n(2));  // photo with the first resolution: corrected
    dev.params[kParmErrorCorrection] = 1;
    QualityModel m(&dev);
    m.readAll(dev, nullptr);
    m.apply(dev);
    EXPECT_EQ(dev.writes, std::vector<WORD>{66});
    EXPECT_EQ(dev.objects[66].number, 1);
    EXPECT_TRUE(dev.paramWrites.empty());

    // Clearing the log leaves just the second apply in it. That one compares with what the first
    // apply wrote, so photo going from 1 to 2 is a change again.
    dev.writes.clear();
    m.setPhoto(true);  // forces the third resolution
    m.setErrorCorrection(false);
    EXPECT_EQ(m.resolutionIndex(), 2);
    // Had this been accepted, object 65 would not receive 300x300 below.
    m.setResolutionIndex(0);  // refused while photo is on
    m.apply(dev);
    EXPECT_EQ(dev.writes, (std::vector<WORD>{65, 66}));
    EXPECT_EQ(dev.objects[65].bytes, dpi(300, 300));
    EXPECT_EQ(dev.params[kParmErrorCorrection], 0);
}

TEST_F(FaxModelTest, FailedReadsKeepDefaultsAndAreWritten) {
    dev.failingParams.insert(kParmErrorCorrection);
    int prompts = 0;
    QualityModel m(&dev);
    // The first call returns true (1 < 2) and the second false (2 < 2), so the parameter is read
    // twice and then given up.
    m.paramPrompt = [&](DWORD, LONG, bool) { return ++prompts < 2; };  // one Retry
    m.readAll(dev, nullptr);
    EXPECT_EQ(prompts, 2);
    // No object was put, so these reads fail as well and the model shows its defaults.
    EXPECT_EQ(m.resolutionIndex(), 1);
    EXPECT_EQ(m.levelIndex(), 2);
    EXPECT_TRUE(m.errorCorrection());
    dev.failingParams.clear();
    // A value that could not be read counts as changed, so apply sends the defaults though nobody
    // touched them. Level index 2 goes out as 50.
    m.apply(dev);
    EXPECT_EQ(dev.writes, (std::vector<WORD>{65, 64, 66}));
    EXPECT_EQ(dev.objects[64].number, 50);
    EXPECT_EQ(dev.params[kParmErrorCorrection], 1);
}

// ---- Dialing ------------------------------------------------------------------

struct DialingCase {
    // The two items say which optional features the device reports; written lists the expected
    // object writes in order.
    const char* name;
    LONG autoRedialItem, prefixItem;
    std::vector<WORD> written;
};
void PrintTo(const DialingCase& c, std::ostream* os) {
    *os << c.name;
}
class DialingWrites : public FaxModelTest, public ::testing::WithParamInterface<DialingCase> {};

TEST_P(DialingWrites, WritesOptionalObjectsOnlyWhenTheDeviceHasThem) {
    const auto& c = GetParam();
    dev.items[kInfoAutoRedial] = c.autoRedialItem;
    dev.items[kInfoDialPrefix] = c.prefixItem;
    // Object 61 holds one bit for each redial box: 1 for busy, 2 for no answer. It starts at 2
    // and, with both boxes on, becomes 1 + 2 = 3.
    dev.put(61, kTypeCollection, n(2));
    dev.put(55, kTypeEnum, n(1));
    // Objects 45 and 41 are put in every case, so whether they are written depends on the info
    // items alone, not on whether they can be read.
    dev.put(45, kTypeEnum, n(1));
    dev.put(59, kTypeInteger, n(3));
    dev.put(41, kTypeText, DoxValue::ofText("9"));
    DialingModel m(&dev);
    m.readAll(dev, nullptr);
    m.setRedial(true, true);
    m.setPulse(true);
    m.setAutoRedial(true);
    m.setPrefix("0,,");
    m.apply(dev);
    EXPECT_EQ(dev.writes, c.written);
    EXPECT_EQ(dev.objects[61].number, 3);
    EXPECT_EQ(dev.objects[55].number, 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, DialingWrites,
                         ::testing::Values(DialingCase{"neither", 0, 0, {61, 55}},
                                           DialingCase{"auto_redial", 1, 0, {61, 55, 45}},
                                           DialingCase{"prefix", 0, 1, {61, 55, 41}},
                                           DialingCase{"both", 1, 1, {61, 55, 45, 41}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each count is shown as 0 while its redial box is off. The busy count comes from the parameter,
// where 0x10003 & 0xFFFF is 3, and the no-answer count from object 59, which is 4.
TEST_F(FaxModelTest, DialingCountsFollowTheRedialBoxesAndPrefixIsCut) {
    dev.put(61, kTypeCollection, n(1));
    dev.put(59, kTypeInteger, n(4));
    dev.params[kParmRedialCount] = 0x10003;  // the low 16 bits count
    DialingModel m(&dev);
    m.readAll(dev, nullptr);
    EXPECT_EQ(m.busyCount(), 3);
    EXPECT_EQ(m.noAnswerCount(), 0);
    // Turning the box on brings back the 4 read earlier, so the model keeps the count while it
    // shows 0.
    m.setRedial(false, true);
    EXPECT_EQ(m.busyCount(), 0);
    EXPECT_EQ(m.noAnswerCount(), 4);
    // Overlong text is cut, not refused: 40 characters become 35.
    m.setPrefix(std::string(40, '1'));
    EXPECT_EQ(m.prefix().size(), 35u);
}

// ---- Header -------------------------------------------------------------------

TEST_F(FaxModelTest, HeaderDefaultsTheUserToTheDeviceAndWritesTheIniInFull) {
    dev.put(32, kTypeText, DoxValue::ofText("Smith Office"));
    dev.put(31, kTypeText, DoxValue::ofText("555 0100"));
    WritePrivateProfileString("Setup", "Company", "Acme", dev.prodIni.c_str());
    HeaderModel m(&dev);
    m.readAll(dev, nullptr);
    EXPECT_EQ(m.user().name, "Smith Office");
    EXPECT_EQ(m.user().faxNumber, "555 0100");
    EXPECT_EQ(m.user().company, "Acme");
    m.setHeader(std::string(30, 'H'));
    EXPECT_EQ(m.header().size(), 25u);
    m.apply(dev);
    // Object 31 was read and not changed, so it is not written. The new header goes to object 32
    // but does not alter the user name, which is still saved as first read.
    EXPECT_EQ(dev.writes, std::vector<WORD>{32});
    EXPECT_EQ(ini(dev.prodIni, "Setup", "UserName"), "Smith Office");
    EXPECT_EQ(ini(dev.prodIni, "Setup", "VoiceNumber"), "");
}

TEST_F(FaxModelTest, HeaderFaxNumberMustHaveANonBlank) {
    for (const char* bad : {"", " ", "   "})
        EXPECT_FALSE(HeaderModel::faxNumberValid(bad)) << '"' << bad << '"';
    EXPECT_TRUE(HeaderModel::faxNumberValid(" 5"));
    // An empty number is never sent to the device, even when unread.
    dev.failing = {31, 32};
    HeaderModel m(&dev);
    m.readAll(dev, nullptr);
    m.apply(dev);
    EXPECT_EQ(dev.writes, std::vector<WORD>{32});
}

// ---- Receive ------------------------------------------------------------------

TEST_F(FaxModelTest, ReceiveMapsAndWritesItsControls) {
    // Value 4 in object 35 reads as manual and 26 in object 103 as paper index 2. The way back
    // uses other values: manual off writes 1, and paper index 1 writes 3.
    dev.put(35, kTypeEnum, n(4));
    dev.put(34, kTypeInteger, n(7));
    dev.put(103, kTypeEnum, n(26));
    dev.put(54, kTypeEnum, n(2));
    dev.params[kParmReduce] = 0;
    ReceiveModel m(&dev);
    m.readAll(dev, nullptr);
    EXPECT_TRUE(m.manual());
    EXPECT_FALSE(m.reduce());
    EXPECT_EQ(m.paperIndex(), 2);
    EXPECT_TRUE(m.poll());
    // The first description follows the current controls, not the device: it is 3052 while manual
    // is on and 3050 once it is off. No forward model is passed, so forwarding plays no part.
    EXPECT_EQ(m.descriptions(nullptr, 0).first, 3052u);
    m.setManual(false);
    m.setReduce(true);
    m.setPaperIndex(1);
    m.setAutoReduce(true);
    m.apply(dev);
    // Object 54 is missing from the list because poll was read and never changed.
    EXPECT_EQ(dev.writes, (std::vector<WORD>{35, 34, 103}));
    EXPECT_EQ(dev.objects[35].number, 1);
    EXPECT_EQ(dev.objects[34].number, 0);
    EXPECT_EQ(dev.objects[103].number, 3);
    EXPECT_EQ(dev.params[kParmReduce], 1);
    EXPECT_EQ(m.descriptions(nullptr, 0).first, 3050u);
}

TEST_F(FaxModelTest, ReceiveLeavesTheReduceParameterAloneWhenHidden) {
    // The parameter is also made to fail, so any attempt to read it would call the prompt, and the
    // prompt itself fails the test.
    dev.items[kInfoNoReduce] = 1;
    dev.failingParams.insert(kParmReduce);
    ReceiveModel m(&dev);
    m.paramPrompt = [](DWORD, LONG, bool) -> bool {
        ADD_FAILURE() << "asked";
        return false;
    };
    m.readAll(dev, nullptr);
    EXPECT_TRUE(m.autoReduce());
    // Unlike other unread values, the hidden parameter is not written with its default.
    m.apply(dev);
    EXPECT_TRUE(dev.paramWrites.empty());
}

// ---- Answering ----------------------------------------------------------------

struct RingsCase {
    // A text of 0 means the count is accepted. The reset value is compared only for refused
    // counts, so its 0 in accepted rows has no meaning.
    const char* name;
    LONG typed;
    bool ok;
    UINT text;
    LONG reset;
};
void PrintTo(const RingsCase& c, std::ostream* os) {
    *os << c.name;
}
class AnsweringRings : public FaxModelTest, public ::testing::WithParamInterface<RingsCase> {};

TEST_P(AnsweringRings, CountOutsideTheDeviceLimitsIsRefused) {
    const auto& c = GetParam();
    // Objects 49 and 50 set the limits, 2 to 6, and object 48 holds the current count, 4.
    dev.put(49, kTypeInteger, n(2));
    dev.put(50, kTypeInteger, n(6));
    dev.put(48, kTypeInteger, n(4));
    AnsweringModel m(&dev);
    m.readAll(dev, nullptr);
    const auto check = m.checkRings(c.typed);
    EXPECT_EQ(check.ok, c.ok);
    EXPECT_EQ(check.text, c.text);
    if (!c.ok) {
        EXPECT_EQ(check.limit, c.reset);
    }
    // A refused count leaves the model at 4, so apply finds nothing to write. Accepted counts are
    // written only if they differ from 4: 2 and 6 are, 4 is not.
    EXPECT_EQ(m.setRings(c.typed), c.ok);
    m.apply(dev);
    EXPECT_EQ(wrote(dev, 48), c.ok && c.typed != 4);
    EXPECT_FALSE(wrote(dev, 49) || wrote(dev, 50));
}

// A refused count is sent back to the nearer limit: 1 gives text 3087 and limit 2, 9 gives text
// 3089 and limit 6.
INSTANTIATE_TEST_SUITE_P(Cases, AnsweringRings,
                         ::testing::Values(RingsCase{"below", 1, false, 3087, 2},
                                           RingsCase{"minimum", 2, true, 0, 0},
                                           RingsCase{"unchanged", 4, true, 0, 0},
                                           RingsCase{"maximum", 6, true, 0, 0},
                                           RingsCase{"nine_over_six", 9, false, 3089, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

// A count of 12 over a maximum of 5 is shown as 5, yet object 48 is not written: clamping on read
// is no change by the user. Patterns map by table and not by order, as value 4 is index 3 and
// index 0 is written as 7.
TEST_F(FaxModelTest, AnsweringClampsTheReadCountAndMapsPatterns) {
    dev.put(46, kTypeEnum, n(1));
    dev.put(49, kTypeInteger, n(1));
    dev.put(50, kTypeInteger, n(5));
    dev.put(48, kTypeInteger, n(12));
    dev.put(51, kTypeCollection, n(4));
    AnsweringModel m(&dev);
    m.readAll(dev, nullptr);
    EXPECT_FALSE(m.autoAnswer());
    EXPECT_EQ(m.rings(), 5);
    EXPECT_EQ(m.patternIndex(), 3);
    m.setPatternIndex(0);
    m.setAutoAnswer(true);
    m.apply(dev);
    EXPECT_EQ(dev.writes, (std::vector<WORD>{46, 51}));
    EXPECT_EQ(dev.objects[51].number, 7);
    EXPECT_EQ(dev.objects[46].number, 2);
}

// ---- Forwarding ---------------------------------------------------------------

TEST_F(FaxModelTest, DatesRoundTripAndOldYearsMeanThisCentury) {
    // This moment falls in mid-January 2027, so the year is the same in every time zone.
    const time_t t = 1800000000;
    EXPECT_EQ(decodeDate(encodeDate(t)), t);
    std::vector<uint8_t> b = encodeDate(t);
    EXPECT_EQ(b[0], 2027 - 1900);
    // The first byte counts years from 1900, so 2027 is normally 127. A small value such as 27 is
    // taken as 2000 + 27 and decodes to the same moment.
    b[0] = 27;  // written by a device that keeps two digits
    EXPECT_EQ(decodeDate(b), t);
    // Seven zero bytes stand for no date and give -1.
    EXPECT_EQ(decodeDate(std::vector<uint8_t>(7, 0)), -1);
}

TEST_F(FaxModelTest, ForwardingOnFromTheDevice) {
    const time_t now = 1800000000;
    dev.put(69, kTypeText, DoxValue::ofText("555 0199"));
    dev.put(67, kTypeBytes, DoxValue::ofBytes(encodeDate(now - 3600)));
    dev.put(68, kTypeBytes, DoxValue::ofBytes(encodeDate(now + 3600)));
    ForwardModel m(&dev);
    // A fixed clock keeps the results independent of when the test runs.
    m.clock = [&] { return now; };
    m.readAll(dev, nullptr);
    // A number and a period from an hour ago to an hour ahead make forwarding both on and active
    // now, which also selects description 3054.
    EXPECT_TRUE(m.on());
    EXPECT_TRUE(m.active(now, true));
    ReceiveModel r(&dev);
    EXPECT_EQ(r.descriptions(&m, now).first, 3054u);
    m.apply(dev);
    EXPECT_TRUE(dev.writes.empty());  // nothing changed

    // Each call breaks one rule: a blank number gives 3093, a stop time already past gives 3095,
    // and a stop before the start gives 3110 even with both in the future. With forwarding off,
    // the same reversed times and an empty number pass.
    m.set(true, "  ", now, now + 60);
    EXPECT_EQ(m.check(now).text, 3093u);
    m.set(true, "5", now - 120, now - 60);
    EXPECT_EQ(m.check(now).text, 3095u);
    m.set(true, "5", now + 120, now + 60);
    EXPECT_EQ(m.check(now).text, 3110u);
    m.set(false, "", now + 120, now + 60);
    EXPECT_EQ(m.check(now).text, 0u);
}

TEST_F(FaxModelTest, ForwardingOffKeepsEntriesInTheIniAndClearsTheDevice) {
    const time_t now = 1800000000;
    dev.put(69, kTypeText, DoxValue::ofText("555 0199"));
    dev.put(67, kTypeBytes, DoxValue::ofBytes(encodeDate(now)));
    dev.put(68, kTypeBytes, DoxValue::ofBytes(encodeDate(now + 60)));
    ForwardModel m(&dev);
    m.clock = [&] { return now; };
    m.readAll(dev, nullptr);
    // set replaces all four values at once, so the entries are handed back to switch forwarding
    // off without losing them.
    m.set(false, m.forwardNumber(), m.start(), m.stop());
    m.apply(dev);
    // The times are stored as decimal seconds, so they can be compared as text.
    EXPECT_EQ(ini(dev.ini, "Fax Forwarding", "PhoneNumber"), "555 0199");
    EXPECT_EQ(ini(dev.ini, "Fax Forwarding", "StartTime"), std::to_string(now));
    EXPECT_EQ(ini(dev.ini, "Fax Forwarding", "StopTime"), std::to_string(now + 60));
    // Clearing writes an empty number and all-zero dates, so the ini is the only place left that
    // holds the entries.
    EXPECT_EQ(dev.writes, (std::vector<WORD>{69, 67, 68}));
    EXPECT_EQ(dev.objects[69].text, "");
    EXPECT_EQ(dev.objects[67].bytes, std::vector<uint8_t>(7, 0));

    // Read again: off, and the last entries come back from the ini.
    ForwardModel again(&dev);
    // The later clock tells the two sources apart: a start equal to now must come from the ini,
    // since a default would be now + 5.
    again.clock = [&] { return now + 5; };
    again.readAll(dev, nullptr);
    EXPECT_FALSE(again.on());
    EXPECT_EQ(again.forwardNumber(), "555 0199");
    EXPECT_EQ(again.start(), now);
    EXPECT_EQ(again.stop(), now + 60);
}

// One time is not a number and the other is missing, and neither date object is on the device.
// Both cases fall back to the clock.
TEST_F(FaxModelTest, ForwardingIniWithoutUsableTimesGivesNow) {
    const time_t now = 1800000000;
    dev.put(69, kTypeText, DoxValue::ofText(""));
    WritePrivateProfileString("Fax Forwarding", "StartTime", "soon", dev.ini.c_str());
    ForwardModel m(&dev);
    m.clock = [&] { return now; };
    m.readAll(dev, nullptr);
    EXPECT_EQ(m.start(), now);
    EXPECT_EQ(m.stop(), now);
}

}  // namespace
}  // namespace pelx::fax
