/*
 * Builds the binding tables of the two test pages and implements the fixture that sheet tests run
 * in. SetUp installs the product into the isolated root and then writes a first box script. Tests
 * change and read device objects through one client registered on first use, or through a separate
 * process. The box script and its transcript are two files in the temporary folder that
 * answerBoxes and boxes share. TearDown unregisters the clients before the session is reset.
 */
#include "sheetfixture.h"

#include <fstream>
#include <sstream>

#include "pelmsg03.h"
#include "pelvdi03.h"
#include "pelx/config/firstrun.h"
#include "pelx/testing/peerprocess.h"
#include "pelx/win/pump.h"

namespace pelx::sheets::testing {

std::vector<Binding> firstPageTable() {
    return {
        Binding::deviceObject(VDI_OBJ_KEY_SOUND, kTypeEnum, IDC_KEY_SOUND)
            .withDefault(1)
            .checkValues(1, 2),
        Binding::deviceObject(VDI_OBJ_VOLUME, kTypeInteger, IDC_VOLUME)
            .withDefault(50)
            .limits(0, 100)
            .notifying()
            .errorText(IDS_NAME_VOLUME),
        Binding::deviceObject(VDI_OBJ_FAX_HEADER, kTypeText, IDC_HEADER).maxLength(25).notifying(),
    };
}

// The resolution has ControlKind::None because FaxTestPage::ShowValue turns its bytes into words
// itself, in a label with a control id of its own.
std::vector<Binding> secondPageTable() {
    return {
        Binding::deviceObject(VDI_OBJ_FAX_RESOLUTION, kTypeBytes, IDC_RESOLUTION)
            .shownAs(ControlKind::None),
        Binding::deviceObject(VDI_OBJ_RING_PATTERN, kTypeCollection, IDC_RING_PATTERN)
            .limits(0, 15)
            .notifying(),
        Binding::deviceObject(VDI_OBJ_BUSY_STATE, kTypeValue32, IDC_BUSY),
        Binding::deviceObject(VDI_OBJ_FORWARD_NUMBER, kTypeText, IDC_FORWARD)
            .maxLength(50)
            .notifying(),
        Binding::iniKey("Fax", "RedialDelay", kTypeInteger, IDC_INI_DELAY)
            .withDefault(3)
            .limits(1, 9),
    };
}

void SheetTest::SetUp() {
    IsolatedTest::SetUp();
    pelx::win::resetSession();
    // The product installed into the private root: the device's record and
    // settings file exist as on a user's machine.
    ASSERT_TRUE(pelx::config::installProduct({rootPath(), pelx::testing::testBinaryDir(), ""}).ok);
    answerBoxes("default Cancel\n");
    // answerBoxes hands the path to this process by a call; the variable names the same file. A
    // later answerBoxes rewrites that file in place, so both keep the same answers.
    setEnv("PELX_MSGBOX_SCRIPT", (tempDir() / "boxes.txt").string());
}

void SheetTest::TearDown() {
    // clients_ also holds own_, since setObject and objectValue get it from client(), so this loop
    // releases it too.
    for (DWORD c : clients_)
        vdiUnregisterClient(c);
    // Messages still queued are handled here, before the session is reset.
    pelx::win::pumpPending();
    VantleMsgSetScript(nullptr, nullptr);
    pelx::win::resetSession();
    IsolatedTest::TearDown();
}

DWORD SheetTest::client() {
    const HVDICLIENT c = vdiRegisterClient("sheet test", 0);
    EXPECT_NE(c, 0u);
    clients_.push_back(c);
    return c;
}

void SheetTest::setObject(WORD object, WORD type, const DoxValue& v) {
    // ASSERT leaves only this helper, not the test that called it.
    if (!own_) {
        own_ = client();
        ASSERT_NE(vdiDOXRegister(own_, 0, 0), 0);
    }
    const auto bytes = encodeValue(type, v);
    ASSERT_GT(vdiDOXSetObjectValue(own_, object, bytes.data(), type,
                                   static_cast<DWORD>(bytes.size()), nullptr, 0, nullptr),
              0)
        << "object " << object;
}

DoxValue SheetTest::objectValue(WORD object, WORD type) {
    if (!own_) {
        own_ = client();
        EXPECT_NE(vdiDOXRegister(own_, 0, 0), 0);
    }
    RawRead r;
    r.status =
        vdiDOXGetObjectValue(own_, object, r.buffer.data(), kReadBufferSize, &r.type, &r.length);
    EXPECT_GE(r.status, 0);
    // Decoded as the type the caller asked for, not as the one reported in r.type.
    return decodeValue(type, r.buffer.data(), kReadBufferSize, r.length);
}

void SheetTest::setObjectElsewhere(WORD object, WORD type, const std::string& value) {
    // Starts at -1, so an exit code that is never filled in fails the check below.
    int exitCode = -1;
    pelx::testing::runPeer("sheets_devicepanel",
                           {std::to_string(object), std::to_string(type), value}, &exitCode);
    ASSERT_EQ(exitCode, 0) << "the other program could not set object " << object;
}

void SheetTest::answerBoxes(const std::string& script) {
    const auto path = tempDir() / "boxes.txt";
    // The stream is a temporary that closes at the end of this statement, so the script is on disk
    // before its path is handed over.
    std::ofstream(path) << script;
    VantleMsgSetScript(path.c_str(), (tempDir() / "boxes.transcript").c_str());
}

std::vector<std::string> SheetTest::boxes() const {
    std::ifstream in(tempDir() / "boxes.transcript");
    // Without a transcript the loop reads nothing and the list stays empty.
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

bool SheetTest::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return pelx::win::pumpUntil(done, limit) == pelx::win::PumpResult::Done;
}

}  // namespace pelx::sheets::testing
