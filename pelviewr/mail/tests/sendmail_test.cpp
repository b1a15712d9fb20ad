// The send-mail command over a fake document: what is saved, counted,
// handed over and shown, and when the main window closes.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "pelvdi03.h"
#include "pelx/config/firstrun.h"
#include "pelx/module.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/testing/peerprocess.h"
#include "pelx/viewer/doctypes.h"
#include "pelx/viewer/mail/sendmail.h"
#include "pelx/win/pump.h"

namespace {

namespace fs = std::filesystem;
using namespace pelx::viewer;
using namespace pelx::viewer::mail;

// sendMail gets all it needs through the context c, whose callbacks here write down what they were
// asked into the members below. A test sets the answers (saveWorks, programResult, modified,
// path), calls sendMail(c) and reads saved, saves, handed, shown and closes. The callbacks capture
// the fixture, so an answer changed between two calls takes effect at once.
class SendMail : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        pelx::win::resetSession();
        pelx::config::InstallOptions o;
        o.root = rootPath();
        o.programDir = pelx::executablePath()->parent_path();
        ASSERT_TRUE(pelx::config::installProduct(o).ok);

        c.deviceId = 0;
        // MAPI with client kind 1 leads to the mail program, so tests that change nothing here end
        // in the mailProgram callback.
        c.clients.mapiAvailable = true;
        c.clients.clientKind = 1;
        c.choice.keepCopy = true;
        c.choice.keepFolder = (tempDir() / "Sent").string();
        c.choice.documentFolder = tempDir() / "images";
        c.choice.fileName = "Holiday";
        c.choice.chosenFormat = kTypeJpeg;
        // Used for an e-mail scan, while save below serves the viewer's own document. The path is
        // noted even when the save is told to fail.
        c.saveAs = [this](const fs::path& p, int type) {
            saved = p;
            savedType = type;
            return saveWorks;
        };
        c.fileExists = [](const fs::path& p) { return fs::exists(p); };
        // A document without a path has to be saved even when unchanged, because there is no file
        // yet to hand over.
        c.needsSave = [this] { return modified || path.empty(); };
        c.save = [this] {
            ++saves;
            // Plays the user giving a name: a successful save of an unnamed document leaves it
            // with a path, and sendMail must read the path after saving, not before.
            if (saveWorks && path.empty())
                path = (tempDir() / "asked.tif").string();
            return saveWorks;
        };
        c.documentPath = [this] { return path; };
        c.blackWhite = [this] { return blackWhite; };
        c.showMessage = [this](UINT text, DWORD style) {
            shown.push_back(text);
            styles.push_back(style);
        };
        c.closeMainWindow = [this] { ++closes; };
        c.mailProgram = [this](const fs::path& p) {
            handed.push_back(p);
            return programResult;
        };
    }
    void TearDown() override {
        if (client && client->started()) {
            client->kill(9);
            client->wait();
        }
        pelx::win::resetSession();
        IsolatedTest::TearDown();
    }
    // Adding 0 returns the present count and leaves it as it was.
    static LONG count(DWORD counter) { return vdiDevUpdatePCCounter(0, counter, 0); }

    SendMailContext c;
    bool saveWorks = true, modified = false, blackWhite = false;
    std::string path;
    // Empty means saveAs was not called at all, which a plain path could not tell from a call with
    // an empty path.
    std::optional<fs::path> saved;
    int savedType = 0, saves = 0, closes = 0;
    std::vector<UINT> shown;
    std::vector<DWORD> styles;
    std::vector<fs::path> handed;
    HandOffResult programResult = HandOffResult::HandedOver;
    std::unique_ptr<pelx::testing::PeerProcess> client;
};

TEST_F(SendMail, WithoutAnyMailProgramTheMessageSaysSo) {
    c.emailScanMode = true;
    c.clients = {};
    c.clients.aolInstalled = true;  // installed but switched off
    // The check for a client comes before anything else is done: nothing is saved, counted or
    // closed.
    EXPECT_EQ(sendMail(c), SendOutcome::NoClient);
    EXPECT_EQ(shown, std::vector<UINT>{7612});
    EXPECT_EQ(styles, std::vector<DWORD>{0x910F26EC});
    EXPECT_FALSE(saved);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(count(39), 0);
}

TEST_F(SendMail, AnEmailScanIsSavedCountedHandedOverAndTheViewerCloses) {
    c.emailScanMode = true;
    blackWhite = true;
    EXPECT_EQ(sendMail(c), SendOutcome::HandedOver);
    EXPECT_EQ(saved, tempDir() / "Sent" / "Holiday.jpg");
    EXPECT_EQ(savedType, kTypeJpeg);
    EXPECT_EQ(handed, std::vector<fs::path>{tempDir() / "Sent" / "Holiday.jpg"});
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(closes, 1);
    // 35 stands against 36 for an e-mail scan, 37 against 38 for black and white, and 39 counts
    // the send itself.
    EXPECT_EQ(count(35), 1);
    EXPECT_EQ(count(39), 1);
    EXPECT_EQ(count(37), 1);
    EXPECT_EQ(count(38), 0);
    EXPECT_EQ(count(36), 0);
}

TEST_F(SendMail, AScanThatWasNotSavedOrNotTakenKeepsTheViewerOpen) {
    c.emailScanMode = true;
    saveWorks = false;
    EXPECT_EQ(sendMail(c), SendOutcome::NotSaved);
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(closes, 0) << "the scan would be lost";
    // A send is counted after the save has worked, so this failed one leaves no trace in the
    // counters.
    EXPECT_EQ(count(35), 0);

    saveWorks = true;
    programResult = HandOffResult::Failed;  // no mail program configured
    EXPECT_EQ(sendMail(c), SendOutcome::NotHandedOver);
    // The list holds a single message, so the unsaved attempt before it showed none; the failed
    // hand-off did.
    EXPECT_EQ(shown, std::vector<UINT>{7612});
    EXPECT_EQ(closes, 0);
}

TEST_F(SendMail, InTheViewerTheDocumentIsSavedWhenItMustBe) {
    // One send from the viewer, with emailScanMode left as it is by default. saves is how often
    // save must be called, and sent is null when nothing may be handed over.
    struct Case {
        bool modified;
        const char* path;
        bool saveWorks;
        int saves;
        SendOutcome outcome;
        const char* sent;  // relative to the temporary folder
    };
    const Case cases[] = {
        {false, "page.tif", true, 0, SendOutcome::HandedOver, "page.tif"},
        {true, "page.tif", true, 1, SendOutcome::HandedOver, "page.tif"},
        {false, "", true, 1, SendOutcome::HandedOver, "asked.tif"},  // asked for a name
        {false, "", false, 1, SendOutcome::NotSaved, nullptr},       // the user cancelled
        {true, "page.tif", false, 1, SendOutcome::NotSaved, nullptr},
    };
    for (const Case& k : cases) {
        modified = k.modified;
        // An empty path must stay an empty string: joined to the temporary folder it would name
        // that folder and no longer mean an unnamed document.
        path = *k.path ? (tempDir() / k.path).string() : "";
        saveWorks = k.saveWorks;
        saves = 0;
        handed.clear();
        EXPECT_EQ(sendMail(c), k.outcome) << k.modified << " '" << k.path << "'";
        EXPECT_EQ(saves, k.saves) << k.modified << " '" << k.path << "'";
        if (k.sent)
            EXPECT_EQ(handed, std::vector<fs::path>{tempDir() / k.sent});
        else
            EXPECT_TRUE(handed.empty());
    }
    EXPECT_EQ(closes, 0) << "only an e-mail scan closes the viewer";
    EXPECT_FALSE(saved);
    // Counts add up over the table, as the product is installed once for all rows. Three of the
    // five sends got past the save, and the two unsaved ones are not counted.
    EXPECT_EQ(count(36), 3);
    EXPECT_EQ(count(38), 3);
}

class SendMailToAol : public SendMail {
protected:
    void SetUp() override {
        SendMail::SetUp();
        const fs::path dir = tempDir() / "AOL";
        fs::create_directories(dir);
        fs::create_symlink(PELX_AOL_STANDIN, dir / "aol.exe");
        // Clears the MAPI flag set by the base fixture as well, so the mail program is no way out.
        c.clients = {};
        c.clients.aolEnabled = c.clients.aolInstalled = true;
        c.clients.clientKind = 4;  // AOL 5.0
        c.clients.aolDirectory = dir.string();
        c.aolOptions.delayTime = std::chrono::milliseconds(300);
        c.emailScanMode = true;
    }
    void startClient(std::vector<std::string> args) {
        client = std::make_unique<pelx::testing::PeerProcess>(
            (tempDir() / "AOL" / "aol.exe").string(), args);
        // Waits for the client's first line, so that its windows are there before sendMail looks
        // for them.
        ASSERT_EQ(client->readLine().rfind("ready ", 0), 0u);
    }
};

TEST_F(SendMailToAol, ATiffIsRefusedAndTheViewerStaysOpen) {
    c.choice.chosenFormat = kTypeTiff;
    // The format is checked before a client is needed: none is running here, and the outcome is
    // still the refusal.
    EXPECT_EQ(sendMail(c), SendOutcome::AolFormat);
    EXPECT_EQ(shown, std::vector<UINT>{7613});
    EXPECT_EQ(styles, std::vector<DWORD>{0});
    EXPECT_EQ(closes, 0);
}

TEST_F(SendMailToAol, TheRunningClientGetsTheSavedFile) {
    startClient({"--version", "5"});
    c.choice.chosenFormat = kTypeGif;
    EXPECT_EQ(sendMail(c), SendOutcome::HandedOver);
    const std::string sent = (tempDir() / "Sent" / "Holiday.gif").string();
    EXPECT_EQ(closes, 1);
    // The client prints each step it is put through, and the lines are read in that order. The
    // saved path comes last, after the attachment list is open.
    for (const char* line : {"toolbar 3", "write attachments", "list attach"})
        EXPECT_EQ(client->readLine(), line);
    EXPECT_EQ(client->readLine(), "open " + sent);
}

TEST_F(SendMailToAol, AClientThatCannotBeDrivenKeepsTheScan) {
    // The client runs but lacks its Write Mail part, so the automation stops midway. Unlike a
    // failing mail program, this shows no message.
    startClient({"--version", "5", "--without", "Write Mail"});
    EXPECT_EQ(sendMail(c), SendOutcome::NotHandedOver);
    EXPECT_TRUE(shown.empty()) << "the automation ends silently";
    EXPECT_EQ(closes, 0);
    // Not running and not startable: nothing is handed over either.
    client->kill(9);
    client->wait();
    // Without this TearDown would kill and wait for the same process a second time.
    client.reset();
    // A null window says the start failed, so no real program is launched and the send ends as not
    // handed over.
    c.launchAol = [](const fs::path&) { return HWND(0); };
    EXPECT_EQ(sendMail(c), SendOutcome::NotHandedOver);
    EXPECT_EQ(closes, 0);
}

}  // namespace
