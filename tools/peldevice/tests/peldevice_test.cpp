// The control tool as a person uses it, and what other programs see of it.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "devicecommand.h"
#include "pelelo03.h"
#include "pelvdi03.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/testing/messagerecorder.h"
#include "pelx/testing/peerprocess.h"
#include "pelx/testing/printcase.h"
#include "pelx/vdi/devicecontrol.h"
#include "pelx/win/pump.h"
#include "pelx/win/winapi.h"

namespace {

using pelx::testing::runPeer;

// Base of the tests here: isolated surroundings, a fresh session and a window whose messages are
// recorded. run() executes a command inside this process, while runPeer starts peldevice as a
// separate program, for tests about what one program sees of another's action.
class PelDevice : public pelx::testing::IsolatedTest {
protected:
    // The base class goes first, so that the session is reset inside the isolated surroundings.
    // Without a window the traps would have no target, so the test stops here.
    void SetUp() override {
        IsolatedTest::SetUp();
        pelx::win::resetSession();
        traps_ = std::make_unique<pelx::testing::MessageRecorder>("PelDeviceTestTrap");
        window_ = traps_->createWindow();
        ASSERT_NE(window_, 0u);
    }
    // Undoes SetUp in reverse: the recorder goes while its session still exists, the isolation
    // last.
    void TearDown() override {
        traps_.reset();
        pelx::win::resetSession();
        IsolatedTest::TearDown();
    }
    // *out gets the normal output followed by the error output, so a test can look for a message
    // without knowing its stream. It is replaced on each call.
    int run(const std::vector<std::string>& args, std::string* out = nullptr) {
        std::ostringstream o, e;
        const int code = pelx::tools::runDeviceCommand(args, o, e);
        if (out)
            *out = o.str() + e.str();
        return code;
    }
    std::unique_ptr<pelx::testing::MessageRecorder> traps_;
    HWND window_ = 0;
};

TEST_F(PelDevice, LoadingPaperSetsUITriggerWhereATrapSeesIt) {
    const DWORD device = pelx::vdi::DeviceControl().deviceId();
    const HOBJECT trigger = ObjRegisterObject("UITrigger", device);
    ASSERT_NE(trigger, 0u);
    // The trap must be set before the other process acts, or the change would pass unseen. 3028 is
    // the message number chosen here and looked for below.
    ASSERT_GE(ObjSetTrapEventMsg(trigger, OBJ_TRAP_POST, window_, 3028, 0), 0);

    int code = -1;
    const std::string out = runPeer("peldevice", {"load", "--sample", "letter"}, &code);
    ASSERT_EQ(code, 0) << out;
    // The message is posted from another process's action, so the test waits for it before reading
    // the list.
    ASSERT_TRUE(traps_->waitFor(1));
    EXPECT_EQ(traps_->messages()[0].message, 3028u);
    EXPECT_EQ(traps_->messages()[0].lParam, 1);
    LONG value = 0;
    WORD type = 0;
    EXPECT_EQ(ObjGetValue(trigger, &type, &value, sizeof value), 4);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(pelx::vdi::DeviceControl().feederCount(), 1);

    // Emptied so that messages()[0] below is the message for taking the paper out, with lParam 2,
    // and not the earlier one with 1.
    traps_->clear();
    runPeer("peldevice", {"empty"}, &code);
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(traps_->waitFor(1));
    EXPECT_EQ(traps_->messages()[0].lParam, 2);
    ObjUnregisterObject(trigger);
}

TEST_F(PelDevice, TheFeederStateFollowsThePaperForAProgramThatHoldsIt) {
    const HVDICLIENT c = vdiRegisterClient("scan", 2);  // holds "ADFState" while it lives
    ASSERT_NE(c, 0u);
    const HOBJECT adf = ObjRegisterObject("ADFState", pelx::vdi::DeviceControl().deviceId());
    // v starts at -1, so a read that stores nothing cannot pass for the expected 0 or 2.
    auto adfValue = [&] {
        LONG v = -1;
        WORD t = 0;
        ObjGetValue(adf, &t, &v, sizeof v);
        return v;
    };
    EXPECT_EQ(adfValue(), 0);
    int code = -1;
    runPeer("peldevice",
            {
                "load",
                "--sample",
                "form",
            },
            &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(adfValue(), 2);
    // The same paper must also be visible through the client's own query, not just in the object's
    // value.
    EXPECT_EQ(vdiUIMIsDocumentAvailable(c), 1);
    runPeer("peldevice", {"empty"}, &code);
    EXPECT_EQ(adfValue(), 0);
    ObjUnregisterObject(adf);
    vdiUnregisterClient(c);
}

// One row of the table below. name becomes part of the test's name, so it must be unique and made
// of letters and digits; says is a piece of text expected in either output stream.
struct CommandCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    const char* says;
};
using pelx::testing::PrintTo;

// Adds the table row to the fixture, so that each row runs with its own SetUp and TearDown.
class PelDeviceCommands : public PelDevice, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(PelDeviceCommands, AnswerWithTheirExitCodeAndAClearMessage) {
    std::string out;
    EXPECT_EQ(run(GetParam().args, &out), GetParam().exitCode) << out;
    EXPECT_NE(out.find(GetParam().says), std::string::npos) << out;
}

// Code 2 marks words refused by the command code itself, 1 a refusal by the call it makes. "fault
// busy soon" fails in parseInt and gives 2; "speed 5" parses, reaches setPageTime and gives 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, PelDeviceCommands,
    ::testing::Values(
        CommandCase{"NoCommand", {}, 2, "no command"},
        CommandCase{"UnknownCommand", {"frob"}, 2, "unknown command"},
        CommandCase{"LoadWithoutFiles", {"load"}, 2, "load takes"},
        CommandCase{"LoadMissingFile", {"load", "/no/such/file.png"}, 1, "not a picture"},
        CommandCase{"UnknownSample", {"load", "--sample", "menu"}, 1, "no sample page"},
        CommandCase{"BusyWithoutNumber", {"fault", "busy", "soon"}, 2, "number of seconds"},
        CommandCase{"PositiveUploadError", {"fault", "upload-error", "5"}, 1, "negative status"},
        CommandCase{"UnknownFault", {"fault", "melt"}, 2, "unknown fault"},
        CommandCase{"UnknownDevice", {"use", "lpt:1"}, 1, "sane:NAME"},
        CommandCase{"SpeedTooShort", {"speed", "5"}, 1, "10 to 60000"},
        CommandCase{"Busy", {"fault", "busy", "3"}, 0, "fault busy set"},
        CommandCase{"Offline", {"offline"}, 0, "device offline"},
        CommandCase{"Status", {"status"}, 0, "feeder: 0 sheets"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PelDevice, FaultsShowInTheStatusAndClear) {
    std::string out;
    ASSERT_EQ(run({"fault", "upload-error", "-267"}), 0);
    ASSERT_EQ(run({"disconnect"}), 0);
    ASSERT_EQ(run({"status"}, &out), 0);
    EXPECT_NE(out.find("upload error -267"), std::string::npos) << out;
    EXPECT_NE(out.find("disconnected"), std::string::npos) << out;
    // One clear has to undo both the upload error and the disconnect, although the latter came
    // from a different command.
    ASSERT_EQ(run({"fault", "clear"}), 0);
    ASSERT_EQ(run({"status"}, &out), 0);
    EXPECT_NE(out.find("faults: none"), std::string::npos) << out;
    EXPECT_NE(out.find("state: connected"), std::string::npos) << out;
}

}  // namespace
