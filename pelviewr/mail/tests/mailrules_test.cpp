// Which file a send takes, what it counts and which program gets it.

#include <gtest/gtest.h>

#include <set>

#include "pelvdi03.h"
#include "pelx/config/firstrun.h"
#include "pelx/module.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/viewer/doctypes.h"
#include "pelx/viewer/mail/mailrules.h"

namespace {

namespace fs = std::filesystem;
using namespace pelx::viewer;
using namespace pelx::viewer::mail;

// One send as a table row. The format is what the user chose; path and type are what must come
// out. The two may differ, because the name can carry an extension of its own.
struct FileCase {
    const char* what;
    bool keep;
    const char* keepFolder;
    const char* name;
    int format;
    const char* path;
    int type;
};

class EmailScanFileRules : public ::testing::TestWithParam<FileCase> {};

TEST_P(EmailScanFileRules, NameFolderAndFormat) {
    const FileCase& c = GetParam();
    EmailScanChoice choice;
    choice.keepCopy = c.keep;
    choice.keepFolder = c.keepFolder;
    // The same in every row, so a result under /images shows that the folder to keep copies in was
    // not used.
    choice.documentFolder = "/images";
    choice.fileName = c.name;
    choice.chosenFormat = c.format;
    choice.fallbackName = "Scanned page";
    // No test for existing files is passed, so no name gets a number here; the numbering has its
    // own test below.
    const MailFile f = emailScanFile(choice, {});
    EXPECT_EQ(f.path.string(), c.path) << c.what;
    EXPECT_EQ(f.type, c.type) << c.what;
}

// A typed extension of a picture format beats the chosen format and keeps its case: a.BMP with
// JPEG chosen stays a.BMP. Any other extension in the table is replaced and falls back to JPEG,
// not to the choice: notes.xyz with TIFF chosen gives notes.jpg. Folders and names of blanks and
// dots count as empty. Rows are named by index because gtest allows no spaces or punctuation in
// test names.
INSTANTIATE_TEST_SUITE_P(
    Table, EmailScanFileRules,
    ::testing::Values(
        FileCase{"folder box set", true, "/home/u/Sent", "Holiday", kTypeJpeg,
                 "/home/u/Sent/Holiday.jpg", kTypeJpeg},
        FileCase{"folder box clear: the document's folder", false, "/home/u/Sent", "Holiday",
                 kTypeJpeg, "/images/Holiday.jpg", kTypeJpeg},
        FileCase{"box set but empty", true, "  ", "Holiday", kTypeJpeg, "/images/Holiday.jpg",
                 kTypeJpeg},
        FileCase{"trailing dot, TIFF chosen", true, "/s", "Holiday.", kTypeTiff, "/s/Holiday.tif",
                 kTypeTiff},
        FileCase{"GIF", true, "/s", "a", kTypeGif, "/s/a.gif", kTypeGif},
        FileCase{"BMP", true, "/s", "a", kTypeBmp, "/s/a.bmp", kTypeBmp},
        FileCase{"PCX", true, "/s", "a", kTypePcx, "/s/a.pcx", kTypePcx},
        FileCase{"FlashPix", true, "/s", "a", kTypeFpx, "/s/a.fpx", kTypeFpx},
        FileCase{"multi-page PCX", true, "/s", "a", kTypeMultiPcx, "/s/a.dcx", kTypeMultiPcx},
        FileCase{"no known format chosen", true, "/s", "a", 0, "/s/a.jpg", kTypeJpeg},
        FileCase{"typed extension wins", true, "/s", "a.BMP", kTypeJpeg, "/s/a.BMP", kTypeBmp},
        FileCase{"unknown extension", true, "/s", "notes.xyz", kTypeTiff, "/s/notes.jpg",
                 kTypeJpeg},
        FileCase{"not a picture format", true, "/s", "page.cvr", kTypeTiff, "/s/page.jpg",
                 kTypeJpeg},
        FileCase{"a path keeps its last part", true, "/s", "../../etc/profile", kTypeGif,
                 "/s/profile.gif", kTypeGif},
        FileCase{"no name at all", true, "/s", " . ", kTypeBmp, "/s/Scanned page.bmp", kTypeBmp}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(EmailScanFile, AnEarlierCopyIsNeverOverwritten) {
    EmailScanChoice choice;
    choice.keepCopy = true;
    choice.keepFolder = "/s";
    choice.fileName = "Holiday";
    choice.chosenFormat = kTypeJpeg;
    const std::set<fs::path> there{"/s/Holiday.jpg", "/s/Holiday (2).jpg"};
    // A set stands in for the disk, so /s need not exist. Numbers start at 2: with Holiday.jpg and
    // Holiday (2).jpg there, the next free name is Holiday (3).jpg.
    const auto taken = [&](const fs::path& p) { return there.count(p) > 0; };
    EXPECT_EQ(emailScanFile(choice, taken).path, "/s/Holiday (3).jpg");
    // The document's own file is written again.
    EXPECT_EQ(emailScanFile(choice, taken, "/s/Holiday.jpg").path, "/s/Holiday.jpg");
}

TEST(MailRoute, ByDetectedClients) {
    // The first three flags and kind describe the mail clients found, file says whether there is a
    // file to send, and type is that file's type.
    struct Case {
        bool mapi, aolEnabled, aolInstalled;
        int kind;
        bool file;
        int type;
        MailRoute route;
    };
    // The client kind decides before the flags do: kind 3 goes to AOL although MAPI is there, and
    // kind 0 goes nowhere. TIFF and PCX are refused on the AOL route alone; kind 1 takes a TIFF.
    // AOL that is installed but not enabled gets nothing.
    const Case cases[] = {
        {true, false, false, 1, true, kTypeTiff, MailRoute::MailProgram},
        {true, true, true, 1, true, kTypeTiff, MailRoute::MailProgram},
        {true, true, true, 3, true, kTypeJpeg, MailRoute::Aol},  // the client kind says AOL
        {false, true, true, 5, true, kTypeGif, MailRoute::Aol},
        {false, true, true, 2, true, kTypeBmp, MailRoute::Aol},
        {false, true, true, 4, true, kTypeTiff, MailRoute::AolFormat},
        {false, true, true, 4, true, kTypePcx, MailRoute::AolFormat},
        {false, false, true, 4, true, kTypeJpeg, MailRoute::Nothing},
        {true, false, false, 0, true, kTypeJpeg, MailRoute::Nothing},
        {true, false, false, 1, false, kTypeJpeg, MailRoute::Nothing},
    };
    for (const Case& c : cases) {
        MailClients clients;
        clients.mapiAvailable = c.mapi;
        clients.aolEnabled = c.aolEnabled;
        clients.aolInstalled = c.aolInstalled;
        clients.clientKind = c.kind;
        EXPECT_EQ(chooseRoute(clients, c.file, c.type), c.route)
            << c.mapi << c.aolEnabled << c.aolInstalled << " kind " << c.kind << " type " << c.type;
    }
    // AOL counts as a mail client when both its flags are set, so they are switched on one at a
    // time.
    MailClients none;
    EXPECT_FALSE(anyMailClient(none));
    none.aolInstalled = true;
    EXPECT_FALSE(anyMailClient(none)) << "installed but switched off";
    none.aolEnabled = true;
    EXPECT_TRUE(anyMailClient(none));
}

class UseCounters : public pelx::testing::IsolatedTest {};

TEST_F(UseCounters, CountedOnTheDevice) {
    // The first flag picks 35 or 36 and the second 37 or 38, while 39 goes up with each send.
    EXPECT_EQ(useCounters(true, true), (std::array<DWORD, 3>{35, 39, 37}));
    EXPECT_EQ(useCounters(false, false), (std::array<DWORD, 3>{36, 39, 38}));

    pelx::config::InstallOptions o;
    o.root = rootPath();
    o.programDir = pelx::executablePath()->parent_path();
    // The installation into the test's own root comes first, since the counts below are read back
    // from device 0.
    ASSERT_TRUE(pelx::config::installProduct(o).ok);
    countUse(0, true, true);
    countUse(0, false, false);
    countUse(0, false, true);
    // Adding 0 reads a counter without changing it.
    const auto count = [](DWORD c) { return vdiDevUpdatePCCounter(0, c, 0); };
    // Of the three uses one had the first flag set and two had the second, which gives 1 and 2 for
    // 35 and 36, 2 and 1 for 37 and 38, and 3 for 39.
    EXPECT_EQ(count(35), 1);
    EXPECT_EQ(count(36), 2);
    EXPECT_EQ(count(39), 3);
    EXPECT_EQ(count(37), 2);
    EXPECT_EQ(count(38), 1);
}

}  // namespace
