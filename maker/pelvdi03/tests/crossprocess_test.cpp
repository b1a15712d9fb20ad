// The device seen from two programs: objects written by one are read by the
// other, changes reach the other's window, and a program that dies during
// an upload leaves the device usable.

#include <signal.h>

#include <cstring>
#include <filesystem>

#include "pelx/testing/peerprocess.h"
#include "vdifixture.h"

using namespace pelx::vdi::testing;
using pelx::testing::PeerProcess;

namespace {

class CrossProcess : public VdiTest {
protected:
    // Sends one command and blocks for its one-line answer, which keeps the two programs in step.
    static std::string ask(PeerProcess& peer, const std::string& line) {
        peer.writeLine(line);
        return peer.readLine();
    }
};

TEST_F(CrossProcess, ObjectsWrittenByOneProgramAreReadAndAnnouncedInAnother) {
    const HVDICLIENT c = vdiRegisterClient("sheet", 0);
    clients_.push_back(c);
    const HWND w = recorder();
    ASSERT_NE(vdiDOXRegister(c, w, 2024), 0);
    // The range 30 to 70 takes in object 39, which the peer sets below.
    ASSERT_EQ(vdiDOXEnableNotification(c, 30, 70), VDI_OK);

    PeerProcess peer("pelvdi03_peer", {});
    ASSERT_TRUE(peer.started());
    ASSERT_EQ(ask(peer, "objects"), "ok");
    EXPECT_EQ(ask(peer, "set 39 33"), "4");
    // The change arrives as a posted window message, so this thread has to pump to see it.
    ASSERT_TRUE(pumpUntil([&] { return !messages().empty(); }));
    EXPECT_EQ(messages()[0].message, 2024u);
    WORD object = 0, type = 0;
    LONG value = 0;
    DWORD length = 0;
    ASSERT_EQ(vdiDOXReadTrap(c, &object, &value, sizeof value, &length, &type), 1);
    EXPECT_EQ(object, VDI_OBJ_VOLUME);
    EXPECT_EQ(value, 33);

    // Now the other direction: this program writes the paper size and the peer reads it as object
    // 103.
    EXPECT_GT(vdiUIMSetDOXEnum(c, VDI_OBJ_PAPER_SIZE, 3, "paper"), 0);
    EXPECT_EQ(ask(peer, "get 103"), "3");
    ask(peer, "quit");
    EXPECT_EQ(peer.wait(), 0);
}

TEST_F(CrossProcess, AProgramKilledDuringAnUploadLeavesTheDeviceUsable) {
    // A page time of one minute makes sure the peer is still in its first page when it is killed.
    setPageTime(60000);
    loadFeeder({makeSheet("a.png", 850, 1100, 100), makeSheet("b.png", 850, 1100, 100)});
    const auto file = tempDir() / "peer.bmp";
    PeerProcess peer("pelvdi03_peer", {});
    ASSERT_TRUE(peer.started());
    ASSERT_EQ(ask(peer, "upload " + file.string()), "trigger 0");

    const HVDICLIENT c = client();
    LONG owner = 0, busy = 0;
    // 0 with owner 1 shows that the peer's claim is visible from here.
    EXPECT_EQ(vdiUIMOkayToScan(c, &owner, &busy), 0);
    EXPECT_EQ(owner, 1);
    // SIGKILL cannot be caught, so the peer has no chance to release its claim.
    peer.kill(SIGKILL);
    // Reaps the process, so that it no longer exists as a zombie when the claim is looked at
    // again.
    peer.wait();
    EXPECT_NE(vdiUIMOkayToScan(c, &owner, &busy), 0);

    // Back to a short page time for the upload of this program.
    setPageTime(100);
    const HWND w = recorder();
    HUPDNSESSION s = 0;
    ASSERT_EQ(vdiUpDnCreate(c, VDI_SESSION_SCAN_UPLOAD, w, 0x40A, 0x150E, &s), VDI_OK);
    VDISCANPARMS p{24, 8, 100, 50, 0, 0, 0, 0, 0};
    ASSERT_EQ(vdiUpDnSetScanParms(s, &p), VDI_OK);
    VDIUPLOADCFG cfg{};
    const auto mine = tempDir() / "mine.bmp";
    // The zeroed record and the length one short of the field keep the path terminated.
    std::strncpy(cfg.szPath, mine.c_str(), sizeof cfg.szPath - 1);
    cfg.wPageCount = 1;
    cfg.wFormat = VDI_FORMAT_BMP;
    ASSERT_EQ(vdiUpDnCfgUpload(s, &cfg), VDI_OK);
    ASSERT_EQ(vdiUpDnTrigger(s), VDI_OK);
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& m : messages())
            if (m.wParam == UDN_END_OF_DATA)
                return true;
        return false;
    }));
    // The end notice is the last message, and its lParam carries the final status.
    EXPECT_EQ(messages().back().lParam, 0);
    EXPECT_TRUE(std::filesystem::exists(mine));
}

}  // namespace
