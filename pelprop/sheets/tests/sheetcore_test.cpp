// A sheet of two test pages against the simulated device: opening, reading
// every value type, read errors, live changes, reconnects, shutdown, apply.

#include <gtest/gtest.h>

#include <map>

#include "pelelo03.h"
#include "pelvdi03.h"
#include "pelx/profile.h"
#include "pelx/sheets/sheetboxes.h"
#include "pelx/sheets/sheetcore.h"
#include "pelx/vdi/devicecontrol.h"
#include "pelx/win/pump.h"
#include "sheetfixture.h"

using namespace pelx::sheets;
using namespace pelx::sheets::testing;

namespace {

// Over the real device: reads that fail a given number of times first, and
// a record of the writes.
class Recording : public DeviceObjects {
public:
    // Owns the wrapped objects; calls it does not intercept go straight to them.
    explicit Recording(std::unique_ptr<DeviceObjects> inner) : inner_(std::move(inner)) {}
    DWORD deviceId() override { return inner_->deviceId(); }
    bool registerAccess(HWND w, UINT m) override {
        // A refusal stops here, so the library never sees the registration.
        return !refuseAccess && inner_->registerAccess(w, m);
    }
    void unregisterAccess() override { inner_->unregisterAccess(); }
    bool registered() const override { return inner_->registered(); }
    LONG enableNotification(WORD o) override { return inner_->enableNotification(o); }
    RawRead read(WORD o) override {
        // Recorded before the outcome is known, so failed reads count too.
        reads.push_back(o);
        if (auto it = failures.find(o); it != failures.end() && it->second > 0) {
            // Each failed read uses up one: with 1 the first read fails and a retry succeeds, with
            // 5 the retry would fail as well.
            --it->second;
            RawRead r;
            r.status = VDI_E_NOT_CONNECTED;
            return r;
        }
        return inner_->read(o);
    }
    LONG write(WORD o, WORD t, const DoxValue& v) override {
        writes.push_back(o);
        // A forced status returns without touching the device, though the write has been recorded.
        return writeStatus ? writeStatus : inner_->write(o, t, v);
    }
    LONG readTrap(RawChange* c) override { return trapStatus ? trapStatus : inner_->readTrap(c); }
    std::string iniPath() override { return inner_->iniPath(); }

    std::map<WORD, int> failures;
    LONG trapStatus = 0;   // nonzero: every vdiDOXReadTrap gives it
    LONG writeStatus = 0;  // nonzero: every write gives it
    bool refuseAccess = false;
    std::vector<WORD> reads, writes;

private:
    std::unique_ptr<DeviceObjects> inner_;
};

// Puts a SheetCore with two pages over a Recording of the simulated device. It is not opened here,
// so each test can first prepare values, failures or requests.
class SheetCoreTest : public SheetTest {
protected:
    void SetUp() override {
        SheetTest::SetUp();
        sheetClient = client();
        auto rec = std::make_unique<Recording>(makeVdiDeviceObjects(sheetClient));
        // The core takes ownership on the next line; this plain pointer lasts as long as the core.
        dox = rec.get();
        core = std::make_unique<SheetCore>(std::move(rec));
        ASSERT_TRUE(core->addPage(&first));
        ASSERT_TRUE(core->addPage(&second));
    }
    void TearDown() override {
        // The core goes first, while the client and the shared objects it works with still exist.
        core.reset();
        for (HOBJECT o : held_)
            ObjUnregisterObject(o);
        SheetTest::TearDown();
    }
    // Held to the end of the test, as the start program holds its objects.
    void setShared(const char* name, LONG value) {
        const HOBJECT o = ObjRegisterObject(name, core->deviceId());
        ASSERT_NE(o, 0u);
        ObjSetValueInt(o, value, 0);
        held_.push_back(o);
    }
    std::vector<HOBJECT> held_;

    // Declared before the core, which keeps pointers to them, so they are destroyed after it.
    PageModel first{firstPageTable()};
    PageModel second{secondPageTable()};
    Recording* dox = nullptr;
    DWORD sheetClient = 0;
    std::unique_ptr<SheetCore> core;
};

// Entries are addressed by their index in each page's table, so the numbers below follow the order
// of those tables.
TEST_F(SheetCoreTest, ReadsEveryValueTypeOfBothPages) {
    // Fifty characters, so that a shortened read would show.
    const std::string forward(50, '7');
    const std::vector<uint8_t> resolution{0, 0x66, 0, 0, 0, 0x62, 0, 0};
    setObject(VDI_OBJ_KEY_SOUND, kTypeEnum, DoxValue::ofNumber(2));
    setObject(VDI_OBJ_VOLUME, kTypeInteger, DoxValue::ofNumber(81));
    setObject(VDI_OBJ_FAX_HEADER, kTypeText, DoxValue::ofText("Front desk"));
    setObject(VDI_OBJ_FAX_RESOLUTION, kTypeBytes, DoxValue::ofBytes(resolution));
    setObject(VDI_OBJ_RING_PATTERN, kTypeCollection, DoxValue::ofNumber(5));
    setObject(VDI_OBJ_FORWARD_NUMBER, kTypeText, DoxValue::ofText(forward));
    // The last entry of the second page is a key in the device's ini file, not a device object, so
    // it is prepared by a file write.
    ASSERT_TRUE(pelx::profile::writeString(dox->iniPath(), "Fax", "RedialDelay", "7"));

    ASSERT_TRUE(core->open());

    EXPECT_EQ(first.value(0), DoxValue::ofNumber(2));
    EXPECT_EQ(first.value(1), DoxValue::ofNumber(81));
    EXPECT_EQ(first.value(2), DoxValue::ofText("Front desk"));
    EXPECT_EQ(second.value(0), DoxValue::ofBytes(resolution));
    EXPECT_EQ(second.value(1), DoxValue::ofNumber(5));
    EXPECT_EQ(second.value(2), DoxValue::ofNumber(0));  // the device is idle
    EXPECT_EQ(second.value(3), DoxValue::ofText(forward));
    EXPECT_EQ(second.value(4), DoxValue::ofNumber(7));
    // Values that were just read count neither as missing nor as edits, so an apply right now
    // would write none of them.
    for (size_t i = 0; i < second.size(); ++i)
        EXPECT_FALSE(second.isUnavailable(i) || second.isChanged(i)) << "entry " << i;
    EXPECT_TRUE(boxes().empty());
}

// One failure is set, so the read after Retry reaches the device and brings 44.
TEST_F(SheetCoreTest, AFailedReadAsksAndRetryReadsAgain) {
    dox->failures[VDI_OBJ_VOLUME] = 1;
    answerBoxes("default Retry\n");
    setObject(VDI_OBJ_VOLUME, kTypeInteger, DoxValue::ofNumber(44));

    ASSERT_TRUE(core->open());

    EXPECT_EQ(first.value(1), DoxValue::ofNumber(44));
    EXPECT_FALSE(first.isUnavailable(1));
    ASSERT_EQ(boxes().size(), 1u);
    char code[16];
    // The box must show the code derived from the read's own status, as eight hex digits.
    std::snprintf(code, sizeof code, "%08X", readErrorCode(VDI_E_NOT_CONNECTED));
    EXPECT_NE(boxes()[0].find(code), std::string::npos) << boxes()[0];
}

TEST_F(SheetCoreTest, CancelLeavesTheEntryUnavailableAndGoesOn) {
    // More failures than needed: a second attempt would fail too and show a second box, so a count
    // of one proves that Cancel does not retry.
    dox->failures[VDI_OBJ_VOLUME] = 5;
    ASSERT_TRUE(core->open());  // the script answers Cancel

    EXPECT_TRUE(first.isUnavailable(1));
    EXPECT_EQ(first.value(1), DoxValue::ofNumber(50));  // the table's default stays
    EXPECT_EQ(boxes().size(), 1u);
    EXPECT_FALSE(first.isUnavailable(2));  // the next object was read
}

TEST_F(SheetCoreTest, CachedValuesOfAnOfflineDeviceCountAsRead) {
    setObject(VDI_OBJ_VOLUME, kTypeInteger, DoxValue::ofNumber(12));
    std::string error;
    // Set after the value was written, so the device's store has 12 to answer with.
    ASSERT_TRUE(pelx::vdi::DeviceControl().setOnline(false, &error)) << error;

    ASSERT_TRUE(core->open());

    // Makes sure the status really was the cached one; otherwise the checks below would prove
    // nothing.
    ASSERT_EQ(dox->read(VDI_OBJ_VOLUME).status, kStatusCached);
    EXPECT_EQ(first.value(1), DoxValue::ofNumber(12));
    EXPECT_FALSE(first.isUnavailable(1));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(SheetCoreTest, AChangeByAnotherProgramReachesTheRightEntry) {
    ASSERT_TRUE(core->open());
    std::vector<std::pair<PageModel*, size_t>> seen;
    // The page is recorded with the index, because the same index exists on both pages.
    first.onValueChanged = [&](size_t i) { seen.emplace_back(&first, i); };
    second.onValueChanged = [&](size_t i) { seen.emplace_back(&second, i); };

    setObjectElsewhere(VDI_OBJ_VOLUME, kTypeInteger, "33");
    ASSERT_TRUE(pumpUntil([&] { return first.value(1).number == 33; }));
    const std::string longest(50, '9');  // the object's whole length arrives
    setObjectElsewhere(VDI_OBJ_FORWARD_NUMBER, kTypeText, longest);
    ASSERT_TRUE(pumpUntil([&] { return second.value(3).text == longest; }));

    // Exactly one call for each change, on the page and entry bound to that object.
    EXPECT_EQ(seen, (std::vector<std::pair<PageModel*, size_t>>{{&first, 1}, {&second, 3}}));
    EXPECT_FALSE(first.isChanged(1));  // the device's own value: nothing to write back
    EXPECT_TRUE(core->deviceObjectsRegistered());
}

// Covers both ways to lose access: a notice that says so, and a failing read of a queued change.
TEST_F(SheetCoreTest, DeviceObjectAccessEndsWhenTheDeviceSaysSoOrFails) {
    ASSERT_TRUE(core->open());
    // Posted by hand as the device's own notice would arrive, so it takes effect only when
    // messages are pumped.
    PostMessage(core->hwnd(), SHM_DOX_NOTIFY, 0, 1);
    EXPECT_TRUE(pumpUntil([&] { return !core->deviceObjectsRegistered(); }));

    // Access can be taken up again on the same core after it was lost.
    core->connectDeviceObjects();
    ASSERT_TRUE(core->deviceObjectsRegistered());
    dox->trapStatus = VDI_E_CONNECTION_LOST;
    // The change only triggers the notice; reading it gives the forced error, which ends access.
    setObjectElsewhere(VDI_OBJ_VOLUME, kTypeInteger, "3");
    EXPECT_TRUE(pumpUntil([&] { return !core->deviceObjectsRegistered(); }));
    // The value that could not be fetched must not reach the page.
    EXPECT_NE(first.value(1).number, 3);
}

// A change too long for the caller's buffer stays queued, with the length it
// needs, for a larger one.
TEST_F(SheetCoreTest, AChangeTooLongForTheBufferWaitsForALargerOne) {
    ASSERT_TRUE(core->open());
    setObjectElsewhere(VDI_OBJ_FORWARD_NUMBER, kTypeText, "5550123");
    WORD object = 0, type = 0;
    DWORD length = 0;
    char small[4] = {};
    // Calls the library directly with the sheet's client, because the notices are queued for that
    // client.
    EXPECT_EQ(vdiDOXReadTrap(sheetClient, &object, small, sizeof small, &length, &type),
              VDI_E_BUFFER_TOO_SMALL);
    // "5550123" has seven characters, and the zero makes eight.
    EXPECT_EQ(length, 8u);  // the text and its terminator
    RawChange change;
    // The same change is still first in the queue and now fits the full read buffer.
    ASSERT_EQ(dox->readTrap(&change), 1);
    EXPECT_EQ(change.object, VDI_OBJ_FORWARD_NUMBER);
    EXPECT_EQ(change.read.value(kTypeText), DoxValue::ofText("5550123"));
}

TEST_F(SheetCoreTest, DisconnectThenConnectReadsEverythingAgain) {
    setObject(VDI_OBJ_VOLUME, kTypeInteger, DoxValue::ofNumber(80));
    ASSERT_TRUE(core->open());
    // This edit is given up: the reconnect reads the page anew and brings back the device's 80.
    first.edit(1, DoxValue::ofNumber(10));  // not applied

    pelx::vdi::DeviceControl device;
    std::string error;
    ASSERT_TRUE(device.setConnected(false, &error)) << error;
    ASSERT_TRUE(pumpUntil([&] { return !core->deviceObjectsRegistered(); }));
    // Emptied between the two steps, so that only the reads caused by the reconnect are counted.
    dox->reads.clear();
    ASSERT_TRUE(device.setConnected(true, &error)) << error;
    ASSERT_TRUE(pumpUntil([&] { return core->deviceObjectsRegistered(); }));

    EXPECT_EQ(dox->reads.size(), first.size() + second.size() - 1);  // all but the ini key
    EXPECT_EQ(first.value(1), DoxValue::ofNumber(80));
    // Notices come again after the reconnect.
    setObjectElsewhere(VDI_OBJ_RING_PATTERN, kTypeCollection, "9");
    EXPECT_TRUE(pumpUntil([&] { return second.value(1).number == 9; }));
}

// The request is there before open(), which must refuse without registering or reading anything;
// the volume therefore keeps its default of 50 and not the device's 90.
TEST_F(SheetCoreTest, AShutdownRequestedBeforeOpeningKeepsTheSheetShut) {
    setShared("ShutdownRequest", 1);
    setObject(VDI_OBJ_VOLUME, kTypeInteger, DoxValue::ofNumber(90));

    EXPECT_FALSE(core->open());
    EXPECT_FALSE(core->deviceObjectsRegistered());
    EXPECT_TRUE(dox->reads.empty());
    EXPECT_EQ(first.value(1), DoxValue::ofNumber(50));
}

TEST_F(SheetCoreTest, AShutdownWhileOpenEndsTheSheet) {
    int ends = 0;
    core->onShutdown = [&] { ++ends; };
    ASSERT_TRUE(core->open());
    // Zero is a change of the object but no request, so it must not end the sheet.
    setShared("ShutdownRequest", 0);
    setShared("ShutdownRequest", 1);
    EXPECT_TRUE(pumpUntil([&] { return ends > 0; }));
    // Handles whatever is still waiting, so that a second call of onShutdown would be counted
    // below.
    pelx::win::pumpPending();
    EXPECT_EQ(ends, 1);  // not for the 0
}

TEST_F(SheetCoreTest, ApplyWritesWhatChangedOrWasUnreadableInTabOrder) {
    // The box is answered with Cancel, so this entry is written later although nobody edits it.
    dox->failures[VDI_OBJ_RING_PATTERN] = 1;  // Cancel: unavailable
    ASSERT_TRUE(core->open());
    // The second page is edited first, so the order checked below comes from the tables and not
    // from the order of the edits.
    second.edit(3, DoxValue::ofText("5550100"));
    second.edit(4, DoxValue::ofNumber(4));
    first.edit(1, DoxValue::ofNumber(21));
    first.edit(2, DoxValue::ofText(first.value(2).text));  // the same text: no change

    EXPECT_TRUE(core->applyAll().empty());

    // The header is missing because its text did not change, and the ini key because it does not
    // go through write().
    EXPECT_EQ(dox->writes,
              (std::vector<WORD>{VDI_OBJ_VOLUME, VDI_OBJ_RING_PATTERN, VDI_OBJ_FORWARD_NUMBER}));
    EXPECT_EQ(objectValue(VDI_OBJ_VOLUME, kTypeInteger), DoxValue::ofNumber(21));
    EXPECT_EQ(objectValue(VDI_OBJ_FORWARD_NUMBER, kTypeText), DoxValue::ofText("5550100"));
    EXPECT_EQ(pelx::profile::readString(dox->iniPath(), "Fax", "RedialDelay"), "4");
    // Written values are the device's now: a second apply writes nothing.
    dox->writes.clear();
    // This also covers the ring pattern: once written, it no longer counts as unavailable.
    core->applyAll();
    EXPECT_TRUE(dox->writes.empty());
}

TEST_F(SheetCoreTest, AWriteAnsweredWithTheCachedStatusCountsAsDone) {
    ASSERT_TRUE(core->open());
    first.edit(1, DoxValue::ofNumber(22));
    // The Recording answers with this itself, so the device does not see the write; the test is
    // about how the status is judged.
    dox->writeStatus = kStatusCached;
    EXPECT_TRUE(core->applyAll().empty());
    // The entry is settled as well, so the next apply would not write it again.
    EXPECT_FALSE(first.isChanged(1));
    EXPECT_TRUE(writeInteger(*dox, VDI_OBJ_VOLUME, 5));
    // An ordinary error code, by contrast, makes the helper report failure.
    dox->writeStatus = VDI_E_OFFLINE;
    EXPECT_FALSE(writeInteger(*dox, VDI_OBJ_VOLUME, 5));
}

TEST_F(SheetCoreTest, TypedReadsAndWritesForAPagesOwnCode) {
    ASSERT_TRUE(core->open());
    EXPECT_TRUE(writeText(*dox, VDI_OBJ_FAX_HEADER, "Annex"));
    // The helper returns an optional, which equals the text only if the read succeeded.
    EXPECT_EQ(readText(*dox, VDI_OBJ_FAX_HEADER), "Annex");
    EXPECT_TRUE(writeEnum(*dox, VDI_OBJ_DIAL_MODE, 2));
    EXPECT_EQ(readNumber(*dox, VDI_OBJ_DIAL_MODE, kTypeEnum), 2);
    EXPECT_FALSE(writeEnum(*dox, VDI_OBJ_DIAL_MODE, 7));  // out of the object's range
    // An unknown object gives an empty result, not a 0 that could pass for a value.
    EXPECT_FALSE(readNumber(*dox, 9999, kTypeInteger).has_value());
}

TEST_F(SheetCoreTest, WithoutDeviceObjectAccessWritesFailOneByOne) {
    ASSERT_TRUE(core->open());
    // The values were read before access ended, so only the edited entry needs writing and only it
    // can fail.
    core->disconnectDeviceObjects();
    first.edit(1, DoxValue::ofNumber(22));
    const auto failures = core->applyAll();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].index, 1u);
}

TEST_F(SheetCoreTest, WithoutDeviceObjectAccessTheSettingsFileIsStillReadAndKept) {
    ASSERT_TRUE(pelx::profile::writeString(dox->iniPath(), "Fax", "RedialDelay", "8"));
    // Set before open(), which must still succeed and read what does not depend on device access.
    dox->refuseAccess = true;
    ASSERT_TRUE(core->open());
    EXPECT_FALSE(core->deviceObjectsRegistered());
    EXPECT_TRUE(dox->reads.empty());
    EXPECT_EQ(second.value(4), DoxValue::ofNumber(8));
    const auto failures = core->applyAll();  // every device object fails
    // No device object was read, so each is unavailable and its write is tried and fails. The one
    // entry taken off is the ini key, which needs no access.
    EXPECT_EQ(failures.size(), first.size() + second.size() - 1);
    EXPECT_EQ(pelx::profile::readString(dox->iniPath(), "Fax", "RedialDelay"), "8");
}

TEST(SheetCoreLimits, ANinthPageIsRefusedAndAPageWithoutATableNeedsNoDevice) {
    // There is no device behind this core, so a page that asked for one would fail at once.
    SheetCore sheet(nullptr);
    std::vector<PageModel> pages(9);
    for (int i = 0; i < kMaxPages; ++i)
        EXPECT_TRUE(sheet.addPage(&pages[static_cast<size_t>(i)]));
    // Eight pages fit. The refused ninth leaves the sheet usable, as the calls below show.
    EXPECT_FALSE(sheet.addPage(&pages[8]));
    EXPECT_TRUE(sheet.open());
    EXPECT_TRUE(pages[0].isUnavailable(0));  // no table: every index is
    // With no entries there is nothing to write, so the missing device does not produce a failure.
    EXPECT_TRUE(sheet.applyAll().empty());
    sheet.close();
}

}  // namespace
