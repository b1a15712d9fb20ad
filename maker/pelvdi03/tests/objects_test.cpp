// Device objects, parameters, information items and what bad input gets.

#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "devicerecord.h"
#include "devicestate.h"
#include "pelx/config/devicelink.h"
#include "pelx/config/regconfig.h"
#include "pelx/testing/printcase.h"
#include "pelx/vdi/devicecontrol.h"
#include "vdifixture.h"

using namespace pelx::vdi;
using namespace pelx::vdi::testing;

namespace {

constexpr UINT kDoxMessage = 2024;

class Objects : public VdiTest {
protected:
    // Gives 0 when the read fails, just as for a true 0; pass status to tell the two apart.
    LONG readInt(HVDICLIENT c, DWORD object, LONG* status = nullptr) {
        LONG v = 0;
        WORD type = 0;
        DWORD len = 0;
        const LONG r = vdiDOXGetObjectValue(c, object, &v, sizeof v, &type, &len);
        if (status)
            *status = r;
        return v;
    }
    // The message boxes recorded so far; a missing file reads as an empty text.
    std::string transcript() {
        std::ifstream in(tempDir() / "boxes.transcript");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(Objects, NewDeviceHasItsDefaults) {
    const HVDICLIENT c = client();
    // The feeder status proper is in the low byte, so the rest is masked off.
    EXPECT_EQ(readInt(c, VDI_OBJ_FEEDER_STATUS) & 0xFF, VDI_FEEDER_EMPTY);
    EXPECT_EQ(readInt(c, VDI_OBJ_PAPER_SIZE), 26);
    EXPECT_EQ(readInt(c, VDI_OBJ_BUSY_STATE), 0);
    BYTE colour[18];
    WORD type = 0;
    DWORD len = 0;
    // A successful read returns the number of bytes given, here the full 18.
    ASSERT_EQ(vdiDOXGetObjectValue(c, VDI_OBJ_COLOUR_SETTING, colour, sizeof colour, &type, &len),
              18);
    EXPECT_EQ(type, VDI_TYPE_BYTES);
    // The first two bytes are one number with the high byte first: 1 * 256 + 64 = 320.
    EXPECT_EQ(colour[0] << 8 | colour[1], 320);
    char header[64];
    // Even an empty text has a length of at least 1, since its closing zero counts.
    ASSERT_GE(vdiDOXGetObjectValue(c, VDI_OBJ_FAX_HEADER, header, sizeof header, &type, &len), 1);
    EXPECT_EQ(type, VDI_TYPE_TEXT);
    EXPECT_STREQ(header, "");
}

TEST_F(Objects, WrittenValuesReadBackInTheObjectsOwnType) {
    const HVDICLIENT c = client();
    EXPECT_GT(vdiUIMSetDOXEnum(c, VDI_OBJ_PAPER_SIZE, 2, "paper"), 0);
    EXPECT_GT(vdiUIMSetDOXString(c, VDI_OBJ_FAX_HEADER, "ACME Office", "header"), 0);
    // Two 4-byte groups, each starting with 0x012C, which is 300 with the high byte first.
    const BYTE res[8] = {0x01, 0x2C, 0, 0, 0x01, 0x2C, 0, 0};
    EXPECT_GT(vdiUIMSetDOXBinary(c, VDI_OBJ_FAX_RESOLUTION, res, "resolution"), 0);
    EXPECT_EQ(readInt(c, VDI_OBJ_PAPER_SIZE), 2);
    char text[64];
    WORD type = 0;
    DWORD len = 0;
    // 11 characters and the closing zero make 12.
    EXPECT_EQ(vdiDOXGetObjectValue(c, VDI_OBJ_FAX_HEADER, text, sizeof text, &type, &len), 12);
    EXPECT_STREQ(text, "ACME Office");
    BYTE back[8];
    EXPECT_EQ(vdiDOXGetObjectValue(c, VDI_OBJ_FAX_RESOLUTION, back, sizeof back, &type, &len), 8);
    EXPECT_EQ(0, std::memcmp(back, res, 8));
    // A 2-byte number read into a 4-byte buffer has its upper bytes cleared.
    LONG wide = -1;
    // The buffer starts as -1, with all bits set, so upper bytes left alone would show in the
    // value. The return value is the object's own 2 bytes, not the 4 of the buffer.
    EXPECT_EQ(vdiDOXGetObjectValue(c, VDI_OBJ_PAPER_SIZE, &wide, 4, &type, &len), 2);
    EXPECT_EQ(wide, 2);
    // The colour setting write is answered with a positive count.
    BYTE colour[18] = {};
    EXPECT_EQ(vdiDOXSetObjectValue(c, VDI_OBJ_COLOUR_SETTING, colour, VDI_TYPE_BYTES, 18, nullptr,
                                   0, nullptr),
              18);
}

// One wrong call for the parameterized test below: name becomes part of the test's name, call
// makes the call with a valid client and returns its status.
struct BadCall {
    const char* name;
    LONG (*call)(HVDICLIENT);
    LONG expected;
};
using pelx::testing::PrintTo;

LONG unknownObject(HVDICLIENT c) {
    LONG v;
    // The type and length results are optional, so null is passed for both.
    return vdiDOXGetObjectValue(c, 9999, &v, 4, nullptr, nullptr);
}
// Three bytes for an object of eight. The type is right, yet a wrong length is answered with the
// same status as a wrong type.
LONG wrongLength(HVDICLIENT c) {
    const BYTE b[3] = {1, 2, 3};
    return vdiDOXSetObjectValue(c, VDI_OBJ_FAX_RESOLUTION, b, VDI_TYPE_BYTES, 3, nullptr, 0,
                                nullptr);
}
// The header is a text object; the declared type alone is enough for the refusal.
LONG wrongType(HVDICLIENT c) {
    return vdiDOXSetObjectValue(c, VDI_OBJ_FAX_HEADER, "x", VDI_TYPE_INTEGER, 4, nullptr, 0,
                                nullptr);
}
// Type and length fit the object, so the refusal can only come from its being read-only.
LONG readOnly(HVDICLIENT c) {
    const WORD v = 1;
    return vdiDOXSetObjectValue(c, VDI_OBJ_FEEDER_STATUS, &v, VDI_TYPE_ENUM, 2, nullptr, 0,
                                nullptr);
}
// Type and length are right here, which leaves the value 101 as the reason.
LONG outOfRange(HVDICLIENT c) {
    const LONG v = 101;
    return vdiDOXSetObjectValue(c, VDI_OBJ_VOLUME, &v, VDI_TYPE_INTEGER, 4, nullptr, 0, nullptr);
}
LONG textTooLong(HVDICLIENT c) {
    const std::string s(30, 'x');  // the header takes 25 characters
    // The length of 31 counts the closing zero after the 30 characters.
    return vdiDOXSetObjectValue(c, VDI_OBJ_FAX_HEADER, s.c_str(), VDI_TYPE_TEXT, 31, nullptr, 0,
                                nullptr);
}
// Four bytes for an object of 18: the read is refused as a whole and not cut.
LONG smallBuffer(HVDICLIENT c) {
    BYTE b[4];
    return vdiDOXGetObjectValue(c, VDI_OBJ_COLOUR_SETTING, b, sizeof b, nullptr, nullptr);
}
// Flipping one bit gives a handle that looks like a client's but was not handed out.
LONG foreignClient(HVDICLIENT c) {
    return vdiDevGetInfo(c ^ 0x00100000, VDI_INFO_DEVICE_ID);
}
// A session number that no vdiUpDnCreate call in this test returned.
LONG foreignSession(HVDICLIENT) {
    return vdiUpDnTrigger(0x20000000 | 0x00055555);
}
// Client and session handles are both plain numbers, so the compiler accepts the mix-up and the
// library has to notice it.
LONG clientAsSession(HVDICLIENT c) {
    return vdiUpDnTrigger(c);
}
LONG unknownItem(HVDICLIENT c) {
    return vdiDevGetInfo(c, 99);
}
LONG unknownParameter(HVDICLIENT c) {
    LONG v;
    return vdiParmGetInt(c, 999, &v);
}
// The parameter exists, as the off-line test reads it; only the value 7 is refused.
LONG parameterOutOfRange(HVDICLIENT c) {
    return vdiParmSetInt(c, 154, 7);
}
// One byte short is enough: the size is part of the contract of the request.
LONG recordTooShort(HVDICLIENT) {
    VDIRUNPROGRAMREQUEST r{};
    return vdiCommandRequest(VDI_REQUEST_RUN_PROGRAM, &r, sizeof r - 1);
}
// The record is complete, so only the request number 9 is wrong.
LONG unknownRequest(HVDICLIENT) {
    VDIRUNPROGRAMREQUEST r{};
    return vdiCommandRequest(9, &r, sizeof r);
}
LONG unterminatedPath(HVDICLIENT c) {
    HUPDNSESSION s = 0;
    vdiUpDnCreate(c, VDI_SESSION_SCAN_UPLOAD, 0, 0x40A, 0x150E, &s);
    VDIUPLOADCFG cfg;
    // Fills the path to its last byte with no closing zero. The format is then set to a valid one,
    // so that the path is what gets refused.
    std::memset(&cfg, 'a', sizeof cfg);
    cfg.wFormat = VDI_FORMAT_BMP;
    // The status is kept before the session is destroyed, so the cleanup cannot replace it.
    const LONG r = vdiUpDnCfgUpload(s, &cfg);
    vdiUpDnDestroy(s);
    return r;
}
LONG unknownFormat(HVDICLIENT c) {
    HUPDNSESSION s = 0;
    vdiUpDnCreate(c, VDI_SESSION_SCAN_UPLOAD, 0, 0x40A, 0x150E, &s);
    VDIUPLOADCFG cfg{};
    std::strcpy(cfg.szPath, "/tmp/pelx1.xyz");
    // The path is absolute and terminated, which leaves the format as the only fault.
    cfg.wFormat = 3;
    const LONG r = vdiUpDnCfgUpload(s, &cfg);
    vdiUpDnDestroy(s);
    return r;
}
LONG wrongRecordSize(HVDICLIENT c) {
    HUPDNSESSION s = 0;
    vdiUpDnCreate(c, VDI_SESSION_SCAN_UPLOAD, 0, 0x40A, 0x150E, &s);
    // The first field is the record's own size; 20 in place of the 24 used elsewhere is refused
    // before the good values after it are looked at.
    VDISCANPARMS p{20, 8, 100, 50, 0, 0, 0, 0, 0};
    const LONG r = vdiUpDnSetScanParms(s, &p);
    vdiUpDnDestroy(s);
    return r;
}
LONG resolutionAboveNative(HVDICLIENT c) {
    HUPDNSESSION s = 0;
    vdiUpDnCreate(c, VDI_SESSION_SCAN_UPLOAD, 0, 0x40A, 0x150E, &s);
    // 600 dpi against a native resolution of 300; all other fields match those of a working
    // upload.
    VDISCANPARMS p{24, 8, 600, 50, 0, 0, 0, 0, 0};
    const LONG r = vdiUpDnSetScanParms(s, &p);
    vdiUpDnDestroy(s);
    return r;
}
LONG triggerUnconfigured(HVDICLIENT c) {
    HUPDNSESSION s = 0;
    vdiUpDnCreate(c, VDI_SESSION_SCAN_UPLOAD, 0, 0x40A, 0x150E, &s);
    // A trigger without scan settings is a call out of order, not a bad value.
    const LONG r = vdiUpDnTrigger(s);
    vdiUpDnDestroy(s);
    return r;
}
// No product ini file is registered at this point, and that is reported ahead of the buffer of two
// bytes being too small.
LONG smallIniBuffer(HVDICLIENT c) {
    char b[2];
    return vdiGetProdIniFileName(c, b, sizeof b);
}

// Runs on the same device fixture as the other object tests, once per entry of the table below.
class BadInput : public Objects, public ::testing::WithParamInterface<BadCall> {};

// Besides its exact status, each wrong call needs a describing text: longer than 10 characters and
// without the word "Unknown", capital U. A status added to the table therefore needs a text of its
// own.
TEST_P(BadInput, GetsANegativeStatusWithAText) {
    const HVDICLIENT c = client();
    const LONG r = GetParam().call(c);
    EXPECT_EQ(r, GetParam().expected);
    char text[256] = {};
    EXPECT_GT(vdiGetErrorString(r, text, sizeof text), 10);
    EXPECT_EQ(std::string(text).find("Unknown"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, BadInput,
    ::testing::Values(BadCall{"UnknownObject", unknownObject, VDI_E_UNKNOWN_OBJECT},
                      BadCall{"WrongLength", wrongLength, VDI_E_OBJECT_TYPE},
                      BadCall{"WrongType", wrongType, VDI_E_OBJECT_TYPE},
                      BadCall{"ReadOnly", readOnly, VDI_E_READ_ONLY},
                      BadCall{"OutOfRange", outOfRange, VDI_E_BAD_VALUE},
                      BadCall{"TextTooLong", textTooLong, VDI_E_PATH_TOO_LONG},
                      BadCall{"SmallBuffer", smallBuffer, VDI_E_BUFFER_TOO_SMALL},
                      BadCall{"ForeignClient", foreignClient, VDI_E_INVALID_CLIENT},
                      BadCall{"ForeignSession", foreignSession, VDI_E_INVALID_SESSION},
                      BadCall{"ClientAsSession", clientAsSession, VDI_E_INVALID_SESSION},
                      BadCall{"UnknownItem", unknownItem, VDI_E_NOT_SUPPORTED},
                      BadCall{"UnknownParameter", unknownParameter, VDI_E_UNKNOWN_PARAMETER},
                      BadCall{"ParameterOutOfRange", parameterOutOfRange, VDI_E_BAD_VALUE},
                      BadCall{"RecordTooShort", recordTooShort, VDI_E_RECORD_LENGTH},
                      BadCall{"UnknownRequest", unknownRequest, VDI_E_UNKNOWN_REQUEST},
                      BadCall{"UnterminatedPath", unterminatedPath, VDI_E_PATH_TOO_LONG},
                      BadCall{"UnknownFormat", unknownFormat, VDI_E_UNSUPPORTED_FORMAT},
                      BadCall{"WrongRecordSize", wrongRecordSize, VDI_E_RECORD_LENGTH},
                      BadCall{"ResolutionAboveNative", resolutionAboveNative, VDI_E_BAD_VALUE},
                      BadCall{"TriggerUnconfigured", triggerUnconfigured, VDI_E_SEQUENCE},
                      BadCall{"NoProductIni", smallIniBuffer, VDI_E_NO_DEVICE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Objects, AccessBeforeRegistrationIsRefused) {
    // Registered directly and without vdiDOXRegister, since object access has to be missing here.
    const HVDICLIENT c = vdiRegisterClient("plain", 0);
    clients_.push_back(c);
    LONG v;
    EXPECT_EQ(vdiDOXGetObjectValue(c, VDI_OBJ_PAPER_SIZE, &v, 4, nullptr, nullptr),
              VDI_E_DOX_NOT_REGISTERED);
    // The first call ends the client, so the second finds the handle invalid.
    EXPECT_EQ(vdiUnregisterClient(c), VDI_OK);
    EXPECT_EQ(vdiUnregisterClient(c), VDI_E_INVALID_CLIENT);
    // The handle is gone already and must not stay in the fixture's list.
    clients_.clear();
}

TEST_F(Objects, AChangeReachesTheRegisteredWindowAndReadTrapGivesIt) {
    const HVDICLIENT watcher = vdiRegisterClient("sheet", 0);
    clients_.push_back(watcher);
    const HWND w = recorder();
    ASSERT_NE(vdiDOXRegister(watcher, w, kDoxMessage), 0);
    // First and last object are the same, so each call watches exactly one object.
    ASSERT_EQ(vdiDOXEnableNotification(watcher, VDI_OBJ_VOLUME, VDI_OBJ_VOLUME), VDI_OK);
    ASSERT_EQ(vdiDOXEnableNotification(watcher, VDI_OBJ_FEEDER_STATUS, VDI_OBJ_FEEDER_STATUS),
              VDI_OK);
    // The writer is a client of its own; the change has to cross from one client to the other.
    const HVDICLIENT writer = client("writer");
    EXPECT_GT(vdiUIMSetDOXInteger(writer, VDI_OBJ_VOLUME, 33, "volume"), 0);
    EXPECT_GT(vdiUIMSetDOXEnum(writer, VDI_OBJ_PAPER_SIZE, 3, "paper"), 0);  // not watched
    ASSERT_TRUE(pumpUntil([&] { return !messages().empty(); }));
    EXPECT_EQ(messages()[0].message, kDoxMessage);
    EXPECT_EQ(messages()[0].wParam, watcher);
    // The low word tells the kind of notice: 0 for a change, 1 for ended access.
    EXPECT_EQ(LOWORD(messages()[0].lParam), 0);

    WORD object = 0, type = 0;
    LONG value = 0;
    DWORD len = 0;
    // Each call takes one change out of the queue and returns 1; the 0 further down means the
    // queue is empty, which also proves that the paper size was not recorded.
    EXPECT_EQ(vdiDOXReadTrap(watcher, &object, &value, sizeof value, &len, &type), 1);
    EXPECT_EQ(object, VDI_OBJ_VOLUME);
    EXPECT_EQ(value, 33);
    EXPECT_EQ(type, VDI_TYPE_INTEGER);
    EXPECT_EQ(vdiDOXReadTrap(watcher, &object, &value, sizeof value, &len, &type), 0);

    // Paper in the feeder changes object 86 for the watcher too; a lost
    // connection ends the access (low word 1).
    loadFeeder({makeSheet("s.png", 100, 100, 50)});
    // The change is read without pumping first: the queue is filled whether or not the window has
    // handled its message.
    EXPECT_EQ(vdiDOXReadTrap(watcher, &object, &value, sizeof value, &len, &type), 1);
    EXPECT_EQ(object, VDI_OBJ_FEEDER_STATUS);
    EXPECT_EQ(value & 0xFF, VDI_FEEDER_LOADED);
    // Drops the earlier notices, so that the search below looks only at what follows the lost
    // connection.
    clearMessages();
    std::string error;
    ASSERT_TRUE(DeviceControl().faultLoseConnection(&error)) << error;
    EXPECT_TRUE(pumpUntil([&] {
        for (const auto& m : messages())
            if (m.message == kDoxMessage && LOWORD(m.lParam) == 1)
                return true;
        return false;
    }));
}

// A change that does not fit the caller's buffer waits for a larger one, and
// queued entries of objects the library does not know are passed over.
TEST_F(Objects, ReadTrapKeepsAChangeTooLongForTheBufferAndSkipsUnknownObjects) {
    const HVDICLIENT watcher = vdiRegisterClient("sheet", 0);
    clients_.push_back(watcher);
    ASSERT_NE(vdiDOXRegister(watcher, recorder(), kDoxMessage), 0);
    // One range from the header to the volume covers both objects written below.
    ASSERT_EQ(vdiDOXEnableNotification(watcher, VDI_OBJ_FAX_HEADER, VDI_OBJ_VOLUME), VDI_OK);
    const HVDICLIENT writer = client("writer");
    EXPECT_GT(vdiUIMSetDOXString(writer, VDI_OBJ_FAX_HEADER, "Main office", "header"), 0);
    EXPECT_GT(vdiUIMSetDOXInteger(writer, VDI_OBJ_VOLUME, 21, "volume"), 0);
    // An entry of an object this library does not know (left by another
    // version of it) ahead of both.
    ASSERT_EQ(StateStore(0).update([&](DeviceState& s) {
        // Put at the front of the watcher's own queue, so the first read meets it before the two
        // real changes.
        for (auto& d : s.dox)
            if (d.holder.client == watcher)
                d.queue.push_front(ObjectChange{9999, VDI_TYPE_INTEGER, Bytes{1, 0, 0, 0}});
        return true;
    }),
              VDI_OK);

    WORD object = 0, type = 0;
    char text[64] = {};
    DWORD len = 0;
    // The unknown entry has been passed over and the header's change stays queued. The same call
    // is made twice to show that a failed read does not consume it.
    EXPECT_EQ(vdiDOXReadTrap(watcher, &object, text, 4, &len, &type), VDI_E_BUFFER_TOO_SMALL);
    // Even a failed read gives the length needed, so the caller can come back with a large enough
    // buffer.
    EXPECT_EQ(len, 12u);  // "Main office" and its zero
    EXPECT_EQ(vdiDOXReadTrap(watcher, &object, text, 4, &len, &type), VDI_E_BUFFER_TOO_SMALL);
    len = 0;
    EXPECT_EQ(vdiDOXReadTrap(watcher, &object, text, sizeof text, &len, &type), 1);
    EXPECT_EQ(object, VDI_OBJ_FAX_HEADER);
    EXPECT_STREQ(text, "Main office");
    EXPECT_EQ(len, 12u);
    LONG value = 0;
    // The second change follows in the order of writing, not held up by the failed reads.
    EXPECT_EQ(vdiDOXReadTrap(watcher, &object, &value, sizeof value, &len, &type), 1);
    EXPECT_EQ(object, VDI_OBJ_VOLUME);
    EXPECT_EQ(value, 21);
    EXPECT_EQ(vdiDOXReadTrap(watcher, &object, &value, sizeof value, &len, &type), 0);
}

TEST_F(Objects, OffLineReadsGiveTheLastValueAndWritesAreRefused) {
    const HVDICLIENT c = client();
    // Writes a known value while the device is on-line; it is the one expected from the cache
    // later.
    EXPECT_GT(vdiUIMSetDOXInteger(c, VDI_OBJ_VOLUME, 0, "volume"), 0);
    std::string error;
    ASSERT_TRUE(DeviceControl().setOnline(false, &error)) << error;
    EXPECT_EQ(vdiDevOnline(c), 0);
    LONG status = 0;
    EXPECT_EQ(readInt(c, VDI_OBJ_VOLUME, &status), 0);
    // The value is good but old: the status says so, and it differs from the byte count of a
    // normal read.
    EXPECT_EQ(status, VDI_W_CACHED);
    LONG p = 0;
    // Parameters follow the same rule as objects when the device is off-line.
    EXPECT_EQ(vdiParmGetInt(c, 154, &p), VDI_W_CACHED);
    EXPECT_EQ(p, 1);
    // The settings writer reports the failure once, naming the setting.
    EXPECT_EQ(vdiUIMSetDOXInteger(c, VDI_OBJ_VOLUME, 67, "Speaker volume"), VDI_E_OFFLINE);
    // The last argument of the writing call is the name shown to the user, and it must turn up in
    // the recorded box.
    EXPECT_NE(transcript().find("Speaker volume"), std::string::npos) << transcript();
    ASSERT_TRUE(DeviceControl().setOnline(true, &error)) << error;
    EXPECT_EQ(vdiDevOnline(c), 1);
    // The port test succeeds again once the device is back on-line.
    EXPECT_EQ(vdiDevTestPort(c, 0, 8, 0, 0), VDI_OK);
}

TEST_F(Objects, ParametersAndCounters) {
    const HVDICLIENT c = client();
    LONG v = 0;
    // 46 is the value of a new device; writing 69 and reading it back shows that the parameter is
    // stored.
    EXPECT_EQ(vdiParmGetInt(c, 270, &v), VDI_OK);
    EXPECT_EQ(v, 46);
    EXPECT_EQ(vdiParmSetInt(c, 270, 69), VDI_OK);
    EXPECT_EQ(vdiParmGetInt(c, 270, &v), VDI_OK);
    EXPECT_EQ(v, 69);
    // Device 0 stands for the default device. The call returns the new count, here 0 + 1.
    EXPECT_EQ(vdiDevUpdatePCCounter(0, 21, 1), 1);
    const DWORD id = static_cast<DWORD>(vdiDevGetInfo(c, VDI_INFO_DEVICE_ID));
    // The same counter under the device's real id: 1 + 2 = 3 shows that both ids lead to one
    // count.
    EXPECT_EQ(vdiDevUpdatePCCounter(id, 21, 2), 3);
    // Counter number 0 is refused even for a valid device; the next call has a good counter but a
    // device that does not exist.
    EXPECT_EQ(vdiDevUpdatePCCounter(0, 0, 1), VDI_E_INVALID_ARGUMENT);
    EXPECT_EQ(vdiDevUpdatePCCounter(4242, 21, 1), VDI_E_NO_DEVICE);
}

TEST_F(Objects, InformationItems) {
    const HVDICLIENT c = client();
    EXPECT_EQ(vdiDevGetInfo(c, VDI_INFO_PORT_ID), 0);
    EXPECT_GT(vdiDevGetInfo(c, VDI_INFO_DEVICE_ID), 0);
    EXPECT_EQ(vdiDevGetInfo(c, VDI_INFO_NATIVE_RES), 300);
    EXPECT_EQ(vdiDevGetInfo(c, VDI_INFO_MAX_RES), 1200);
    // Two sizes packed in one number, the width in the low word and the height in the high word,
    // both counted at the maximum resolution of 1200 dpi.
    const LONG area = vdiDevGetInfo(c, VDI_INFO_SCAN_AREA);
    EXPECT_EQ(LOWORD(area), 10368);  // 8.64 in at 1200 dpi
    EXPECT_EQ(HIWORD(area), 16800);  // 14 in
    // Port 0 is the one the device reports above; port 7 has no device.
    EXPECT_EQ(vdiDevConnectPortID(c, 0), VDI_OK);
    EXPECT_EQ(vdiDevConnectPortID(c, 7), VDI_E_NO_PORT);
    // Id 0 connects to the default device.
    EXPECT_EQ(vdiDevConnectDevID(c, 0), VDI_OK);
}

TEST_F(Objects, IniFileNamesComeFromTheRegistryAndAreNeverCut) {
    const std::string prod = (tempDir() / "Data" / "prodinfo.ini").string();
    const std::string dev = (tempDir() / "Data" / "pelxdev1.ini").string();
    ASSERT_GT(SetRegString(REGSEC_ENV, 0, "ProdIniFile", prod.c_str()), 0);
    const HVDICLIENT c = client();
    char small[8];
    // No device ini file is registered yet, and that is reported even though the buffer would be
    // too small for most paths.
    EXPECT_EQ(vdiGetDevIniFileName(c, small, sizeof small), VDI_E_NO_DEVICE);
    ASSERT_GT(SetRegString(REGSEC_DEVICE, static_cast<DWORD>(vdiDevGetInfo(c, VDI_INFO_DEVICE_ID)),
                           "DevIniFile", dev.c_str()),
              0);
    char buf[260];
    // The result is the length without the closing zero, unlike the lengths of text objects.
    EXPECT_EQ(vdiGetProdIniFileName(c, buf, sizeof buf), static_cast<LONG>(prod.size()));
    EXPECT_EQ(buf, prod);
    EXPECT_EQ(vdiGetDevIniFileName(c, buf, sizeof buf), static_cast<LONG>(dev.size()));
    EXPECT_EQ(buf, dev);
    // A path that does not fit leaves an empty string, so a caller who ignores the status cannot
    // open a cut path.
    EXPECT_EQ(vdiGetProdIniFileName(c, small, sizeof small), VDI_E_BUFFER_TOO_SMALL);
    EXPECT_STREQ(small, "");
}

}  // namespace

namespace {

// The library reads the product only through the link it is handed.
class ProductLinkTest : public Objects {
protected:
    // The link set by the test refers to variables local to the test, which are gone by now. The
    // normal link is put back before the base class tears down, so nothing calls into them.
    void TearDown() override {
        pelx::vdi::setProductLink(pelx::config::deviceLibraryLink());
        Objects::TearDown();
    }
};

TEST_F(ProductLinkTest, DeviceRecordsComeFromTheLinkAndChangesGoBackThroughIt) {
    std::map<std::pair<DWORD, std::string>, std::string> values{
        {{5, "Model"}, "M1"}, {{5, "Device"}, "sane:test"}, {{5, "DevIniFile"}, "/x/dev.ini"}};
    // No default device is set at the start; useDevice() has to change this to 5.
    DWORD defaultId = 0;
    pelx::vdi::ProductLink link;
    link.productName = [] { return std::string("Linked Product"); };
    link.simulatedDeviceId = 5;
    link.defaultDeviceId = [&] { return defaultId; };
    // The comma operator stores the id first and then returns true for success.
    link.setDefaultDeviceId = [&](DWORD id) { return defaultId = id, true; };
    // Asking for a name that is not there adds an empty value, so a missing setting reads as an
    // empty string.
    link.deviceValue = [&](DWORD id, const std::string& n) { return values[{id, n}]; };
    link.setDeviceValue = [&](DWORD id, const std::string& n, const std::string& v) {
        values[{id, n}] = v;
        return true;
    };
    link.devicePort = [](DWORD) { return LONG(7); };
    link.devices = [] { return std::vector<std::pair<DWORD, LONG>>{{5, 7}}; };
    pelx::vdi::setProductLink(link);

    // Id 0 has to resolve to device 5, although the link reports no default device.
    const auto record = pelx::vdi::deviceRecord(0);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->id, 5u);
    // "sane:test" is split at the colon: the front gives the kind, the rest the scanner's name.
    EXPECT_EQ(record->kind, pelx::vdi::DeviceKind::Sane);
    EXPECT_EQ(record->saneName, "test");
    EXPECT_EQ(record->portId, 7);
    EXPECT_EQ(record->iniFile, "/x/dev.ini");
    // The reverse way, from port to device, uses the same link.
    EXPECT_EQ(pelx::vdi::deviceOnPort(7), std::optional<DWORD>(5));
    EXPECT_EQ(pelx::vdi::productName(), "Linked Product");

    std::string error;
    // Choosing a device writes its name and options through the link and makes it the default.
    EXPECT_TRUE(pelx::vdi::useDevice("sim", &error, "a=1")) << error;
    EXPECT_EQ((values[{5, "Device"}]), "sim");
    EXPECT_EQ((values[{5, "SaneOptions"}]), "a=1");
    EXPECT_EQ(defaultId, 5u);
}

}  // namespace

namespace {

// Every part of the state (the machine, who uses it, what it stores) keeps
// its values through the file.
TEST(DeviceStateFile, EveryPartSurvivesTheFile) {
    // Fields in each part get values unlike the usual ones, so that a lost field does not pass by
    // being equal to its default.
    DeviceState s = freshState();
    // 12 stored as a number of 4 bytes, the same form the queued change below uses.
    s.objects[39] = numberBytes(12, 4);
    s.faxQueue.push_back(FaxJob{3, "/f.tif", "queued", 2, 0, 99});
    s.nextJob = 4;
    s.online = false;
    s.feeder.push_back(FeederSheet{"/a.png", 1, "a.png"});
    s.faults.uploadError = -5;
    s.pageMilliseconds = 120;
    s.pagesScanned = 7;
    s.scanner = Holder{42, 9, 1, 2, 3};
    DoxRegistration d;
    d.holder = Holder{43, 8, 1, 0, 0};
    d.window = 77;
    d.ranges = {{10, 20}};
    d.queue.push_back(ObjectChange{39, 2, numberBytes(12, 4)});
    s.dox.push_back(d);

    const std::string text = encodeState(s);
    DeviceState back;
    ASSERT_TRUE(decodeState(text, &back));
    // Encoding the decoded state again must give the same text. A field that the encoder leaves
    // out would be missing from both texts, which is why single values are compared as well.
    EXPECT_EQ(encodeState(back), text);
    EXPECT_EQ(back.objects[39], numberBytes(12, 4));
    ASSERT_EQ(back.faxQueue.size(), 1u);
    EXPECT_EQ(back.faxQueue[0].file, "/f.tif");
    EXPECT_FALSE(back.online);
    ASSERT_EQ(back.feeder.size(), 1u);
    EXPECT_EQ(back.feeder[0].label, "a.png");
    EXPECT_EQ(back.faults.uploadError, -5);
    EXPECT_EQ(back.pagesScanned, 7);
    // The holder is optional; its presence is asserted before its pid is read.
    ASSERT_TRUE(back.scanner.has_value());
    EXPECT_EQ(back.scanner->pid, 42);
    ASSERT_EQ(back.dox.size(), 1u);
    // The second number of the range is compared, so a pair cut to its first half would be
    // noticed.
    EXPECT_EQ(back.dox[0].ranges[0].second, 20u);
    EXPECT_EQ(back.dox[0].queue.size(), 1u);
}

}  // namespace
