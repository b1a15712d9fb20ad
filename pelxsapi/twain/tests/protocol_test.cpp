// The source through the manager stand-in as an application meets it: its
// identity, the order of a Linux application's first triplets, the state
// rules with their condition codes, and capability negotiation.

#include <gtest/gtest.h>

#include <cstring>

#include "pelelo03.h"
#include "pelx/profile.h"
#include "pelx/twain/datasource.h"
#include "pelx/vdi/devicecontrol.h"
#include "twainfixture.h"

namespace pelx::twain::testing {
namespace {

using twainapp::CapAnswer;
using twainapp::fix32Bits;
using twainapp::fix32Value;

using ProtocolTest = TwainTest;

// Checks the source's answers to single triplets and to short sequences of them. A test normally
// opens a session, which puts the client in state 4, and negotiates capabilities; where a later
// state is needed it loads the feeder and enables the source without its dialog to reach state 6.
// Three parameterised suites run one table row per test, while the plain tests cover sequences,
// device state and settings in the ini file. Such settings are read when a client opens, so a test
// writes them and then opens again.
TEST_F(ProtocolTest, SourceIsListedWithItsIdentity) {
    twainapp::Session s;
    std::string error;
    ASSERT_TRUE(s.openManager("libtwaindsm.so.2", "HarnessApp", &error)) << error;
    const auto sources = s.sources();
    ASSERT_EQ(sources.size(), 1u);
    const TW_IDENTITY& id = sources[0];
    EXPECT_EQ(id.SupportedGroups & (DG_CONTROL | DG_IMAGE), DG_CONTROL | DG_IMAGE);
    EXPECT_TRUE(id.SupportedGroups & DF_DS2);
    EXPECT_STREQ(id.Manufacturer, "Marivane Co.");
    EXPECT_STREQ(id.ProductFamily, "MV Pellora Series 910");
    EXPECT_STREQ(id.Version.Info, "A.06.07.06");
    EXPECT_NE(std::string(id.ProductName).find("Scanner"), std::string::npos);
    // The length must be below the array size, so that the terminating zero also fits in the
    // TW_STR32.
    EXPECT_LT(std::strlen(id.ProductName), sizeof(TW_STR32));
}

TEST_F(ProtocolTest, FirstTripletsOfALinuxApplication) {
    auto& s = open();
    EXPECT_EQ(twainClientCount(), 1);
    EXPECT_EQ(twainState(&s.application()), 4);
    const auto answers = s.askUsualCapabilities();
    for (const CapAnswer& a : answers) {
        // Two of the usual capabilities are not offered. They must be refused with TWCC_BADCAP,
        // which tells the application to go on without them, and not with a sequence or value
        // error.
        const bool offered = a.cap != ICAP_IMAGEFILEFORMAT && a.cap != ICAP_FRAMES;
        EXPECT_EQ(a.rc, offered ? TWRC_SUCCESS : TWRC_FAILURE) << a.cap;
        if (!offered) {
            EXPECT_EQ(a.condition, TWCC_BADCAP) << a.cap;
        }
    }
    const auto byCap = [&](TW_UINT16 cap) {
        for (const auto& a : answers)
            if (a.cap == cap)
                return a;
        return CapAnswer{};
    };
    // The count is a signed 16-bit -1, seen here as 0xffff; in TWAIN it means as many pages as
    // there are.
    EXPECT_EQ(byCap(CAP_XFERCOUNT).value(), 0xffffu);
    EXPECT_EQ(byCap(ICAP_BITDEPTH).value(), 24u);
    EXPECT_EQ(byCap(ICAP_COMPRESSION).value(), TWCP_NONE);
    for (TW_UINT16 cap : {ICAP_PIXELTYPE, ICAP_XFERMECH, ICAP_UNITS, ICAP_XRESOLUTION}) {
        EXPECT_EQ(byCap(cap).conType, TWON_ENUMERATION) << cap;
    }
    EXPECT_EQ(byCap(ICAP_PIXELTYPE).value(), TWPT_RGB);
    // Seven is also the number of slots in the client record's resolution list.
    EXPECT_EQ(byCap(ICAP_XRESOLUTION).items.size(), 7u);
    EXPECT_EQ(fix32Value(byCap(ICAP_XRESOLUTION).value()), 300.0);

    // A MSG_SET of one value moves each enumeration's current item.
    set(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY);
    set(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_GRAY);
    set(ICAP_XRESOLUTION, TWTY_FIX32, fix32Bits(150));
    EXPECT_EQ(s.capability(ICAP_XFERMECH).value(), TWSX_MEMORY);
    EXPECT_EQ(s.capability(ICAP_PIXELTYPE).value(), TWPT_GRAY);
    // The bit depth was never set: it follows the pixel type, from 24 for colour to 8 for grey.
    EXPECT_EQ(s.capability(ICAP_BITDEPTH).value(), 8u);
    EXPECT_EQ(fix32Value(s.capability(ICAP_XRESOLUTION).value()), 150.0);
    // Only the X resolution was set; the Y resolution must follow it, since the two share one
    // value.
    EXPECT_EQ(fix32Value(s.capability(ICAP_YRESOLUTION, MSG_GETCURRENT).value()), 150.0);
}

// Asking for image information in state 4 is out of sequence. The first status query returns that
// condition and clears it, so the second one reports success.
TEST_F(ProtocolTest, StatusGivesTheLastFailureOnce) {
    auto& s = open();
    EXPECT_EQ(s.call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, nullptr), TWRC_FAILURE);
    EXPECT_EQ(s.condition(), TWCC_SEQERROR);
    EXPECT_EQ(s.condition(), TWCC_SUCCESS);
}

TEST_F(ProtocolTest, SecondOpenBySameApplicationIsASequenceError) {
    auto& s = open();
    TW_IDENTITY again = s.source();
    TW_IDENTITY app = s.application();
    // Calls the source's entry point directly, so the refusal must come from the source and not
    // from the manager. Copies of both identities keep the session's own ones unchanged whatever
    // the call writes.
    EXPECT_EQ(DS_Entry(&app, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &again), TWRC_FAILURE);
    EXPECT_EQ(s.condition(), TWCC_SEQERROR);
    // The refused open must not leave a second client record behind.
    EXPECT_EQ(twainClientCount(), 1);
}

TEST_F(ProtocolTest, FirstOpenWritesTheApplicationsFlags) {
    open("Paint Shop");
    char ini[300] = {};
    ASSERT_EQ(ScnGetProdIniFileName(sourceScanClient(), ini, sizeof ini), SCN_OK);
    char buf[16];
    for (const char* key : {"AllowDisable", "ModalUI", "Allow5InPxfer", "InvertGrayscale"}) {
        // The section name is "TWAIN." followed by the application's product name. The empty
        // default makes a key that was never written differ from one holding FALSE.
        GetPrivateProfileString("TWAIN.Paint Shop", key, "", buf, sizeof buf, ini);
        EXPECT_STREQ(buf, "FALSE") << key;
    }
}

// A triplet in a state and what it must answer.
struct StateCase {
    // Also becomes the test's name suffix, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    int state;  // 4, 5 (after a run ended) or 6 (after MSG_XFERREADY)
    TW_UINT32 dg;
    TW_UINT16 dat;
    TW_UINT16 msg;
    TW_UINT16 rc;
    TW_UINT16 condition;
};
// GoogleTest finds this overload through the argument's namespace and prints the case name;
// otherwise a failure would show the struct's raw bytes.
void PrintTo(const StateCase& c, std::ostream* os) {
    *os << c.name;
}

class StateRuleTest : public TwainTest, public ::testing::WithParamInterface<StateCase> {};

// Brings a fresh client to the row's state, sends the one triplet, then compares the return code
// and the condition code. State 6 is reached by enabling with a loaded feeder; state 5 is reached
// from there by discarding the pending transfers.
TEST_P(StateRuleTest, AnswersWithItsConditionCode) {
    const StateCase& c = GetParam();
    auto& s = open();
    if (c.state >= 5) {
        set(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_GRAY);
        set(ICAP_XRESOLUTION, TWTY_FIX32, fix32Bits(75));
        loadFeeder(1);
        ASSERT_EQ(s.enable(false), MSG_XFERREADY);
        if (c.state == 5) {
            TW_PENDINGXFERS p{};
            ASSERT_EQ(s.call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &p), TWRC_SUCCESS);
        }
    }
    // Confirms the starting point, because a wrong state would make the row's answer meaningless.
    ASSERT_EQ(twainState(&s.application()), c.state);
    // Zeroed memory that stands in for whichever structure a triplet expects, so the table needs
    // no argument of its own. Only capability triplets need real content, which is set up below.
    unsigned char data[256] = {};
    TW_CAPABILITY cap{ICAP_XRESOLUTION, TWON_ONEVALUE, nullptr};
    TW_ONEVALUE one{TWTY_FIX32, 0};
    const TW_FIX32 dpi{600, 0};  // the item's bytes are a TW_FIX32
    // The bits are copied because assigning 600 as a number would not express the Whole and Frac
    // halves. On a little-endian machine, Whole 600 and Frac 0 give the item 0x00000258.
    std::memcpy(&one.Item, &dpi, sizeof dpi);
    void* arg = data;
    if (c.dat == DAT_CAPABILITY) {
        cap.hContainer = &one;
        arg = &cap;
    }
    EXPECT_EQ(s.call(c.dg, c.dat, c.msg, arg), c.rc);
    // Read straight after the call, since another triplet could replace the stored condition. Rows
    // that do not fail expect TWCC_SUCCESS here.
    EXPECT_EQ(s.condition(), c.condition);
    // A successful set must also have taken effect. It went to the X resolution and is read back
    // through Y, which covers the link between them as well.
    if (c.dat == DAT_CAPABILITY && c.rc == TWRC_SUCCESS) {
        EXPECT_EQ(fix32Value(s.capability(ICAP_YRESOLUTION, MSG_GETCURRENT).value()), 600.0);
    }
}

// Short names that keep the table rows readable; the capability table further down uses them too.
constexpr TW_UINT16 F = TWRC_FAILURE;
constexpr TW_UINT16 S = TWRC_SUCCESS;

// Compare rows with the same triplet: MSG_DISABLEDS succeeds in state 5 but is a sequence error in
// 4 and 6, and MSG_RESET fails in 4 but succeeds in 6. The file transfer setup gives TWCC_BADVALUE
// in both 4 and 6, so its refusal does not depend on the state. Setting the layout in state 4
// answers TWRC_CHECKSTATUS, which is neither a failure nor plain success.
INSTANTIATE_TEST_SUITE_P(
    Rules, StateRuleTest,
    ::testing::Values(
        StateCase{"DisableIn4", 4, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, F, TWCC_SEQERROR},
        StateCase{"ImageInfoIn4", 4, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, F, TWCC_SEQERROR},
        StateCase{"NativeIn4", 4, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, F, TWCC_SEQERROR},
        StateCase{"MemoryIn4", 4, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, F, TWCC_SEQERROR},
        StateCase{"EndXferIn4", 4, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, F, TWCC_SEQERROR},
        StateCase{"ResetIn4", 4, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, F, TWCC_SEQERROR},
        StateCase{"PendingGetIn4", 4, DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, S, TWCC_SUCCESS},
        StateCase{"XferGroupIn4", 4, DG_CONTROL, DAT_XFERGROUP, MSG_GET, S, TWCC_SUCCESS},
        StateCase{"SetupFileIn4", 4, DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, F, TWCC_BADVALUE},
        StateCase{"FileXferIn4", 4, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, F, TWCC_BADPROTOCOL},
        StateCase{"LayoutSetIn4", 4, DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, TWRC_CHECKSTATUS,
                  TWCC_SUCCESS},
        StateCase{"UnknownDat", 4, DG_CONTROL, 0x0777, MSG_GET, F, TWCC_BADPROTOCOL},
        StateCase{"AudioGroup", 4, DG_AUDIO, DAT_NULL, MSG_GET, F, TWCC_BADPROTOCOL},
        StateCase{"StatusReset", 4, DG_CONTROL, DAT_STATUS, MSG_RESET, F, TWCC_BADPROTOCOL},
        StateCase{"SetIn4", 4, DG_CONTROL, DAT_CAPABILITY, MSG_SET, S, TWCC_SUCCESS},
        StateCase{"CloseIn5", 5, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, F, TWCC_SEQERROR},
        StateCase{"ImageInfoIn5", 5, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, F, TWCC_SEQERROR},
        StateCase{"SetIn5", 5, DG_CONTROL, DAT_CAPABILITY, MSG_SET, F, TWCC_SEQERROR},
        StateCase{"DisableIn5", 5, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, S, TWCC_SUCCESS},
        StateCase{"DisableIn6", 6, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, F, TWCC_SEQERROR},
        StateCase{"CloseIn6", 6, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, F, TWCC_SEQERROR},
        StateCase{"SetIn6", 6, DG_CONTROL, DAT_CAPABILITY, MSG_SET, F, TWCC_SEQERROR},
        StateCase{"LayoutSetIn6", 6, DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, F, TWCC_SEQERROR},
        StateCase{"SetupFileIn6", 6, DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, F, TWCC_BADVALUE},
        StateCase{"EnableIn6", 6, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, F, TWCC_SEQERROR},
        StateCase{"ResetIn6", 6, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, S, TWCC_SUCCESS}),
    [](const auto& info) { return std::string(info.param.name); });

// The exception to the DisableIn6 row above. The first open makes the ini file reachable through
// its scan client, the flag is then changed, and the second open picks it up. Disabling from state
// 6 must then go all the way back to state 4.
TEST_F(ProtocolTest, AllowDisableLetsTheApplicationDisableInState6) {
    open("Lenient");
    char ini[300] = {};
    ASSERT_EQ(ScnGetProdIniFileName(sourceScanClient(), ini, sizeof ini), SCN_OK);
    WritePrivateProfileString("TWAIN.Lenient", "AllowDisable", "TRUE", ini);
    auto& s = open("Lenient");
    loadFeeder(1);
    ASSERT_EQ(s.enable(false), MSG_XFERREADY);
    TW_USERINTERFACE ui{};
    EXPECT_EQ(s.call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    EXPECT_EQ(twainState(&s.application()), 4);
}

TEST_F(ProtocolTest, ContrastReachesTheScanWithoutDialog) {
    auto& s = open();
    set(ICAP_CONTRAST, TWTY_FIX32, fix32Bits(38));
    EXPECT_EQ(fix32Value(s.capability(ICAP_CONTRAST, MSG_GETCURRENT).value()), 38.0);
    set(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_BW);
    set(ICAP_XRESOLUTION, TWTY_FIX32, fix32Bits(200));
    loadFeeder(1);
    ASSERT_EQ(s.enable(false), MSG_XFERREADY);
    ScnParameters p{};
    ASSERT_EQ(ScnGetParameter(sourceScanClient(), &p), SCN_OK);
    // The scan uses another scale than the capability: the 38 set above arrives as 88.
    EXPECT_EQ(p.Contrast, 88);
    EXPECT_EQ(p.XResolution, 200);
    // Only the X resolution was negotiated, so this shows that the scan receives it for both
    // directions.
    EXPECT_EQ(p.YResolution, 200);
    EXPECT_EQ(p.BitsPerPixel, 1);
    EXPECT_EQ(p.DataType, 5);
    EXPECT_EQ(p.Compression, 0);
}

// A capability message and the answer it must give (value checked when
// `value` is set, as the container's current or only item).
struct CapCase {
    const char* name;
    TW_UINT16 cap;
    TW_UINT16 msg;
    TW_UINT16 rc;
    TW_UINT16 condition;
    double value;
    // The defaults are those of a fresh client, so a row names units and resolution only when its
    // answer depends on them.
    TW_UINT16 units = TWUN_INCHES;
    double resolution = 300;
};
void PrintTo(const CapCase& c, std::ostream* os) {
    *os << c.name;
}

class CapabilityTest : public TwainTest, public ::testing::WithParamInterface<CapCase> {};

// The resolution is set first, while the units are still inches, so a row's resolution is always
// in dots per inch. Only then are the row's units applied and the one message sent.
TEST_P(CapabilityTest, Answers) {
    const CapCase& c = GetParam();
    auto& s = open();
    set(ICAP_XRESOLUTION, TWTY_FIX32, fix32Bits(c.resolution));
    set(ICAP_UNITS, TWTY_UINT16, c.units);
    const CapAnswer a = s.capability(c.cap, c.msg);
    EXPECT_EQ(a.rc, c.rc);
    EXPECT_EQ(a.condition, c.condition);
    // NaN is not equal to itself, so this comparison is false for kAny and the number goes
    // unchecked in those rows.
    if (a.rc == TWRC_SUCCESS && c.value == c.value) {
        const TW_UINT32 v = a.value();
        // A TW_FIX32 arrives as two 16-bit halves packed into 32 bits and has to be decoded; other
        // item types are plain integers.
        const double got = a.itemType == TWTY_FIX32 ? fix32Value(v) : static_cast<double>(v);
        EXPECT_NEAR(got, c.value, 0.001);
    }
}

// NaN serves as the marker because no real answer, not even 0 or a negative one, can be mistaken
// for it.
constexpr double kAny = __builtin_nan("");

// The centimetre rows expect 300 / 2.54 = 118.1102 dots per centimetre. The physical width in
// pixels is refused at 600 dpi but answered at 200, where the number is left open because it
// depends on the device. A 0 in the condition column is TWCC_SUCCESS.
INSTANTIATE_TEST_SUITE_P(
    Table, CapabilityTest,
    ::testing::Values(CapCase{"ResolutionInCentimetres", ICAP_XRESOLUTION, MSG_GETCURRENT, S, 0,
                              118.1102, TWUN_CENTIMETERS},
                      CapCase{"ResolutionDefaultCentimetres", ICAP_XRESOLUTION, MSG_GETDEFAULT, S,
                              0, 118.1102, TWUN_CENTIMETERS},
                      CapCase{"ResolutionDefault", ICAP_YRESOLUTION, MSG_GETDEFAULT, S, 0, 300},
                      CapCase{"NativeResolution", ICAP_XNATIVERESOLUTION, MSG_GET, S, 0, 300},
                      CapCase{"NativeResolutionSet", ICAP_XNATIVERESOLUTION, MSG_RESET, F,
                              TWCC_BADPROTOCOL, kAny},
                      CapCase{"WidthInPixelsAt600", ICAP_PHYSICALWIDTH, MSG_GET, F,
                              TWCC_OPERATIONERROR, kAny, TWUN_PIXELS, 600},
                      CapCase{"WidthInPixelsAt200", ICAP_PHYSICALWIDTH, MSG_GET, S, 0, kAny,
                              TWUN_PIXELS, 200},
                      CapCase{"BitDepthReset", ICAP_BITDEPTH, MSG_RESET, F, TWCC_BADPROTOCOL, kAny},
                      CapCase{"BitOrder", ICAP_BITORDER, MSG_GET, S, 0, TWBO_MSBFIRST},
                      CapCase{"FeederEnabled", CAP_FEEDERENABLED, MSG_GET, S, 0, 1},
                      CapCase{"UiControllable", CAP_UICONTROLLABLE, MSG_GETCURRENT, S, 0, 1},
                      CapCase{"Indicators", CAP_INDICATORS, MSG_GET, S, 0, 1},
                      CapCase{"ContrastDefault", ICAP_BRIGHTNESS, MSG_GETDEFAULT, S, 0, 0},
                      CapCase{"XferCountDefault", CAP_XFERCOUNT, MSG_GETDEFAULT, S, 0, 0xffff},
                      CapCase{"QuerySupportIsNotOffered", ICAP_PIXELTYPE, MSG_QUERYSUPPORT, F,
                              TWCC_BADPROTOCOL, kAny},
                      CapCase{"UnknownCapability", 0x1234, MSG_GET, F, TWCC_BADCAP, kAny}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProtocolTest, FeederAndLineStateComeFromTheDevice) {
    auto& s = open();
    pelx::vdi::DeviceControl device;
    std::string error;
    // Starts from a known empty feeder, whatever was loaded before.
    ASSERT_TRUE(device.empty(&error)) << error;
    EXPECT_EQ(s.capability(CAP_FEEDERLOADED).value(), 0u);
    loadFeeder(2);
    EXPECT_EQ(s.capability(CAP_FEEDERLOADED).value(), 1u);
    EXPECT_EQ(s.capability(CAP_DEVICEONLINE).value(), 1u);
    ASSERT_TRUE(device.setOnline(false, &error)) << error;
    EXPECT_EQ(s.capability(CAP_DEVICEONLINE).value(), 0u);
    // Puts the device back on line, so that the state changed here does not outlast the test.
    ASSERT_TRUE(device.setOnline(true, &error)) << error;
}

TEST_F(ProtocolTest, PhysicalSizeFromTheApplicationsOverride) {
    open("Fixed");
    char ini[300] = {};
    ASSERT_EQ(ScnGetProdIniFileName(sourceScanClient(), ini, sizeof ini), SCN_OK);
    WritePrivateProfileString("TWAIN.Fixed", "ICapPhysicalWidth", "2550", ini);
    auto& s = open("Fixed");  // read at open, in 1/300 inch
    // Queries again on every call, so each check sees the units and resolution set just before it.
    const auto width = [&] { return fix32Value(s.capability(ICAP_PHYSICALWIDTH).value()); };
    EXPECT_NEAR(width(), 8.5, 0.0001);
    set(ICAP_UNITS, TWTY_UINT16, TWUN_CENTIMETERS);
    EXPECT_NEAR(width(), 21.59, 0.0001);
    set(ICAP_UNITS, TWTY_UINT16, TWUN_PIXELS);
    set(ICAP_XRESOLUTION, TWTY_FIX32, fix32Bits(200));
    EXPECT_EQ(width(), 1700.0);
    // The height asks the device: a positive size of its own.
    EXPECT_GT(fix32Value(s.capability(ICAP_PHYSICALHEIGHT).value()), 1000.0);
}

TEST_F(ProtocolTest, EventsAreNeverTheSources) {
    auto& s = open();
    // The message starts as MSG_XFERREADY, so the check below can see that the source really
    // overwrote it with MSG_NULL. TWRC_NOTDSEVENT leaves the event for the application to handle.
    TW_EVENT event{nullptr, MSG_XFERREADY};
    EXPECT_EQ(s.call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT);
    EXPECT_EQ(event.TWMessage, MSG_NULL);
}

TEST_F(ProtocolTest, SupportedCapsAreAnArrayOfTwentyFour) {
    auto& s = open();
    const CapAnswer a = s.capability(CAP_SUPPORTEDCAPS);
    ASSERT_EQ(a.rc, TWRC_SUCCESS);
    EXPECT_EQ(a.conType, TWON_ARRAY);
    // Offering a further capability, or dropping one, changes this count; the two checks below
    // also fix which entries come first and last.
    ASSERT_EQ(a.items.size(), 24u);
    EXPECT_EQ(a.items.front(), CAP_AUTOFEED);
    EXPECT_EQ(a.items.back(), ICAP_BITDEPTHREDUCTION);
}

struct SetCase {
    const char* name;
    TW_UINT16 cap;
    TW_UINT16 type;
    TW_UINT32 value;
    // Doubles as the expected return code: 0 means TWRC_SUCCESS and any other value means
    // TWRC_FAILURE.
    TW_UINT16 condition;  // 0: accepted
};
void PrintTo(const SetCase& c, std::ostream* os) {
    *os << c.name;
}

class CapabilitySetTest : public TwainTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(CapabilitySetTest, OneValue) {
    const SetCase& c = GetParam();
    open();
    const CapAnswer a = session().setOne(c.cap, c.type, c.value);
    EXPECT_EQ(a.rc, c.condition ? TWRC_FAILURE : TWRC_SUCCESS);
    EXPECT_EQ(a.condition, c.condition);
}

// The value 0xfffe is -2 as a signed 16-bit count, and only -1 has a meaning below zero. The item
// type counts as well as the number: 300 is a listed resolution, yet it is refused as TWTY_UINT32.
// Read-only capabilities are refused even for a value they report themselves, as with the bit
// order, and their condition codes differ from one capability to another.
INSTANTIATE_TEST_SUITE_P(
    Table, CapabilitySetTest,
    ::testing::Values(
        SetCase{"XferCountMinusTwo", CAP_XFERCOUNT, TWTY_INT16, 0xfffe, TWCC_BADVALUE},
        SetCase{"XferCountTwo", CAP_XFERCOUNT, TWTY_INT16, 2, 0},
        SetCase{"ResolutionNotListed", ICAP_XRESOLUTION, TWTY_FIX32, fix32Bits(250), TWCC_BADVALUE},
        SetCase{"ResolutionAsInteger", ICAP_XRESOLUTION, TWTY_UINT32, 300, TWCC_BADVALUE},
        SetCase{"PixelTypeUnknown", ICAP_PIXELTYPE, TWTY_UINT16, 5, TWCC_BADVALUE},
        SetCase{"FileTransfer", ICAP_XFERMECH, TWTY_UINT16, TWSX_FILE, TWCC_BADVALUE},
        SetCase{"ContrastNotListed", ICAP_CONTRAST, TWTY_FIX32, fix32Bits(10), TWCC_BADVALUE},
        SetCase{"CompressionNone", ICAP_COMPRESSION, TWTY_UINT16, TWCP_NONE, 0},
        SetCase{"CompressionOther", ICAP_COMPRESSION, TWTY_UINT16, 5, TWCC_BADVALUE},
        SetCase{"BitOrder", ICAP_BITORDER, TWTY_UINT16, TWBO_MSBFIRST, TWCC_BADCAP},
        SetCase{"BitDepth", ICAP_BITDEPTH, TWTY_UINT16, 8, TWCC_BADPROTOCOL},
        SetCase{"PhysicalWidth", ICAP_PHYSICALWIDTH, TWTY_FIX32, fix32Bits(8), TWCC_BADVALUE},
        SetCase{"FeederOff", CAP_FEEDERENABLED, TWTY_BOOL, 0, TWCC_BADVALUE},
        SetCase{"DeviceOnline", CAP_DEVICEONLINE, TWTY_BOOL, 1, TWCC_BADVALUE},
        SetCase{"IndicatorsOff", CAP_INDICATORS, TWTY_BOOL, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProtocolTest, ResolutionListFollowsTheApplicationsEnumerationUntilReset) {
    auto& s = open();
    ASSERT_EQ(
        s.setEnumeration(ICAP_XRESOLUTION, TWTY_FIX32, {fix32Bits(150), fix32Bits(300)}, 0).rc,
        TWRC_SUCCESS);
    CapAnswer a = s.capability(ICAP_XRESOLUTION);
    ASSERT_EQ(a.items.size(), 2u);
    EXPECT_EQ(fix32Value(a.value()), 150.0);
    EXPECT_EQ(fix32Value(s.capability(ICAP_YRESOLUTION).value()), 150.0);

    // Eight items would overflow the seven slots; a current item outside the
    // list or a value the list lacks are refused too, and nothing changes.
    std::vector<TW_UINT32> eight;
    for (double d : {75, 100, 150, 200, 300, 600, 1200, 2400})
        eight.push_back(fix32Bits(d));
    // The second list has one item but asks for index 1. The third contains 75, which a fresh
    // client accepts; it is refused here because the list has already been narrowed to 150 and
    // 300.
    for (const auto& [items, current] : std::vector<std::pair<std::vector<TW_UINT32>, TW_UINT32>>{
             {eight, 0}, {{fix32Bits(150)}, 1}, {{fix32Bits(150), fix32Bits(75)}, 0}}) {
        const CapAnswer r = s.setEnumeration(ICAP_XRESOLUTION, TWTY_FIX32, items, current);
        EXPECT_EQ(r.rc, TWRC_FAILURE);
        EXPECT_EQ(r.condition, TWCC_BADVALUE);
    }
    // The narrowed list must survive all three refusals, so a list has to be checked in full
    // before any of it is stored.
    EXPECT_EQ(s.capability(ICAP_XRESOLUTION).items.size(), 2u);

    // The reset answers with the value it restored, and it brings back the full list as well as
    // the default resolution.
    a = s.capability(ICAP_XRESOLUTION, MSG_RESET);
    EXPECT_EQ(fix32Value(a.value()), 300.0);
    EXPECT_EQ(s.capability(ICAP_XRESOLUTION).items.size(), 7u);
}

// Index 1 of the enumeration selects grey, and the bit depth changes to 8 with it. The reset must
// restore both: colour and 24 bits.
TEST_F(ProtocolTest, PixelTypeTakesAnEnumerationsCurrentItem) {
    auto& s = open();
    ASSERT_EQ(s.setEnumeration(ICAP_PIXELTYPE, TWTY_UINT16, {TWPT_BW, TWPT_GRAY}, 1).rc,
              TWRC_SUCCESS);
    EXPECT_EQ(s.capability(ICAP_PIXELTYPE).value(), TWPT_GRAY);
    EXPECT_EQ(s.capability(ICAP_BITDEPTH).value(), 8u);
    EXPECT_EQ(s.capability(ICAP_PIXELTYPE, MSG_RESET).value(), TWPT_RGB);
    EXPECT_EQ(s.capability(ICAP_BITDEPTH).value(), 24u);
}

// Letter size is 8.5 by 11 inches, or 21.59 by 27.94 centimetres. In pixels it depends on the
// resolution, here the default of 300 dpi: 8.5 * 300 = 2550 and 11 * 300 = 3300.
TEST_F(ProtocolTest, LayoutIsALetterPageInTheUnits) {
    auto& s = open();
    for (const auto& [units, w, h] :
         {std::tuple{TWUN_INCHES, 8.5, 11.0}, std::tuple{TWUN_CENTIMETERS, 21.59, 27.94},
          std::tuple{TWUN_PIXELS, 2550.0, 3300.0}}) {
        set(ICAP_UNITS, TWTY_UINT16, units);
        TW_IMAGELAYOUT l{};
        ASSERT_EQ(s.call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &l), TWRC_SUCCESS);
        // Frac counts 65536ths, so 21.59 is held as Whole 21 and Frac 38666. That is not exact,
        // hence the tolerance.
        EXPECT_NEAR(l.Frame.Right.Whole + l.Frame.Right.Frac / 65536.0, w, 0.001) << units;
        EXPECT_NEAR(l.Frame.Bottom.Whole + l.Frame.Bottom.Frac / 65536.0, h, 0.001) << units;
        EXPECT_EQ(l.PageNumber, 1u);
    }
}

}  // namespace
}  // namespace pelx::twain::testing
