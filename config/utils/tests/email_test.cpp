// The e-mail client of an installed product: user profile, search path,
// registry and the product's and device's ini files.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "pefixture.h"
#include "pelx/config/prodconfig.h"
#include "pelx/config/regconfig.h"
#include "pelx/profile.h"
#include "pelx/registry.h"
#include "pelx/utils/emailclient.h"
#include "utilstest.h"

namespace {

using namespace pelx::utils::testing;

class EmailClientTest : public InstalledProductTest {
protected:
    // The first run turns the desktop's mail hand-off on when it finds one;
    // these cases start from a profile without any mail client.
    void SetUp() override {
        // The base set-up comes first, because the profile entry deleted below belongs to the
        // product installation it prepares.
        InstalledProductTest::SetUp();
        // A null value deletes the entry instead of storing an empty one, which is how a profile
        // that never had the switch looks.
        ASSERT_TRUE(WriteProfileString("MAIL", "MAPI", nullptr));
    }
    // Puts aol.exe, carrying the given version text, into a folder under the test's root and
    // registers that folder, not the program, as AppPath. A second call in the same test
    // overwrites the program, so a case can change the installed version.
    void installAol(const char* fileVersion) {
        const auto dir = tempDir() / "AOL";
        std::filesystem::create_directories(dir);
        // The given text lands in the English table, which the translation (0x409, 0x4B0) names.
        // The German table stands before it with "9.99", so code that simply reads the first table
        // gets the wrong version.
        const Bytes image = programImage(versionInfo(0x409, 0x4B0, fileVersion));
        std::ofstream(dir / "aol.exe", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
        ASSERT_TRUE(pelx::registry::writeString(pelx::utils::kAolKeyPath, "AppPath", dir.string()));
    }
    std::string deviceIni() {
        char buf[260];
        GetRegStringExpanded(REGSEC_DEVICE, 0, "DevIniFile", buf, sizeof buf, INI_FLAGS_EXPANDED);
        return buf;
    }
};

TEST_F(EmailClientTest, NoMailClientAndNoAolAnswersNone) {
    EXPECT_EQ(IsMapiAvailable(), 0);
    EXPECT_EQ(IsAolInstalled(), 0);
    EXPECT_EQ(IsAolEnabled(), 0) << "the shipped product ini disables AOL";
    EXPECT_EQ(GetEmailClient(), EMAIL_CLIENT_NONE);
    char buf[16] = "x";
    DWORD size = sizeof buf;
    EXPECT_FALSE(GetAolAppPath(buf, &size));
    // On failure the size goes from 16 to 0, so a caller can't take the old buffer size for a
    // length.
    EXPECT_EQ(size, 0u);
}

TEST_F(EmailClientTest, MapiNeedsTheProfileSwitchAndTheHandOffProgram) {
    ASSERT_TRUE(WriteProfileString("MAIL", "MAPI", "1"));
    // The search path is pointed at a folder this test never creates, so an xdg-email installed on
    // the machine can't turn the answer into 1.
    setEnv("PATH", (tempDir() / "empty").string());
    EXPECT_EQ(IsMapiAvailable(), 0) << "no xdg-email on the path";
    installRecorderAs("xdg-email");
    EXPECT_EQ(IsMapiAvailable(), 1);
    EXPECT_EQ(GetEmailClient(), EMAIL_CLIENT_MAPI);
    ASSERT_TRUE(WriteProfileString("MAIL", "MAPI", "0"));
    EXPECT_EQ(IsMapiAvailable(), 0);
}

TEST_F(EmailClientTest, AnInstalledAolIsFoundByItsVersion) {
    installAol("4.00.0123");
    EXPECT_EQ(IsAolVersionInstalled(3), 0);
    EXPECT_EQ(IsAolVersionInstalled(4), 1);
    EXPECT_EQ(IsAolVersionInstalled(7), 0);
    EXPECT_EQ(IsAolInstalled(), 1);
    char buf[260];
    DWORD size = sizeof buf;
    ASSERT_TRUE(GetAolAppPath(buf, &size));
    EXPECT_EQ(std::string(buf), (tempDir() / "AOL").string());
    // The size handed back counts the terminating null as well.
    EXPECT_EQ(size, std::strlen(buf) + 1);

    // Only AOL 4.0, "AolEnable" missing and no "Client" stored: AOL 4.0.
    setIni("EmailScan", "AolEnable", "1");
    // The entry is deleted, not set to 0: a missing "AolEnable" counts as enabled, whereas the
    // shipped ini's own value disables AOL.
    ASSERT_TRUE(WritePrivateProfileString("EmailScan", "AolEnable", nullptr, productIni().c_str()));
    EXPECT_EQ(IsAolEnabled(), 1);
    ASSERT_FALSE(deviceIni().empty());
    EXPECT_EQ(GetEmailClient(), EMAIL_CLIENT_AOL40);
    // The device set to MAPI.
    ASSERT_TRUE(WritePrivateProfileString("ScanToEmail", "Client", "0", deviceIni().c_str()));
    // MAPI is the answer although SetUp deleted its switch: a stored "Client" of 0 is followed
    // without MAPI being available.
    EXPECT_EQ(GetEmailClient(), EMAIL_CLIENT_MAPI);
    // Disabled and no MAPI: nothing.
    setIni("EmailScan", "AolEnable", "0");
    // "Client" is still 0 from the step above, yet with AOL disabled and no MAPI the stored choice
    // no longer counts.
    EXPECT_EQ(GetEmailClient(), EMAIL_CLIENT_NONE);
}

TEST_F(EmailClientTest, OtherVersionsAndDamagedFilesAreNotAol) {
    installAol("3.00");
    EXPECT_EQ(IsAolVersionInstalled(3), 1);
    installAol("4.0");  // "4.0" is not "4.00"
    EXPECT_EQ(IsAolInstalled(), 0);
    // The registry key still leads to the folder, so the 0 below comes from the unreadable program
    // file and not from a missing installation.
    std::ofstream(tempDir() / "AOL" / "aol.exe", std::ios::trunc) << "not a program";
    EXPECT_EQ(IsAolInstalled(), 0);
}

}  // namespace
