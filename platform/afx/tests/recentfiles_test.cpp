/*
 * Exercises a recent-file list on its own, without an application. Paths are added, then read back
 * by index, as menu text and by command ID. The last test writes the list to an ini file and loads
 * it into a fresh object, so nothing can be carried over in memory.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "pelx/afx/recentfilelist.h"
#include "pelx/testing/isolatedtest.h"

namespace {

class RecentFiles : public pelx::testing::IsolatedTest {};

TEST_F(RecentFiles, NewestFirstWithoutRepeatsAndCappedAtFour) {
    CRecentFileList list(57616, "Recent File List");
    // After three paths the list is c, b, a. "A.TIF" matches "a.tif" regardless of case and moves
    // to the front, then e and f push b out.
    for (const char* p : {"/d/a.tif", "/d/b.tif", "/d/c.tif", "/d/A.TIF", "/d/e.tif", "/d/f.tif"})
        list.Add(p);
    ASSERT_EQ(list.GetCount(), 4u);
    EXPECT_EQ(list[0], "/d/f.tif");
    EXPECT_EQ(list[2], "/d/A.TIF");  // moved up, not repeated
    EXPECT_EQ(list[3], "/d/c.tif");  // the oldest, "b", fell off
    EXPECT_EQ(list.MenuText(1), "&2 e.tif");
    EXPECT_EQ(list.IndexOfCommand(57619), 3);
    // IDs count up from 57616, so 57620 would be index 4, past the last entry.
    EXPECT_EQ(list.IndexOfCommand(57620), -1);
}

TEST_F(RecentFiles, SameFileThroughALinkIsOneEntry) {
    std::ofstream(tempDir() / "real.tif") << "x";
    std::filesystem::create_symlink(tempDir() / "real.tif", tempDir() / "link.tif");
    CRecentFileList list(57616, "Recent File List");
    list.Add((tempDir() / "real.tif").string());
    list.Add((tempDir() / "link.tif").string());
    EXPECT_EQ(list.GetCount(), 1u);
}

TEST_F(RecentFiles, RoundTripsThroughTheIniAndDropsStaleEntries) {
    const std::string ini = (tempDir() / "prod.ini").string();
    CRecentFileList list(57616, "Recent File List");
    list.Add("/d/one & two.tif");
    list.Add("/d/b.tif");
    ASSERT_TRUE(list.WriteList(ini));
    CRecentFileList back(57616, "Recent File List");
    back.ReadList(ini);
    ASSERT_EQ(back.GetCount(), 2u);
    EXPECT_EQ(back[1], "/d/one & two.tif");
    EXPECT_EQ(back.MenuText(1), "&2 one && two.tif");

    // Index 0 twice, because the second entry moves up after the first removal.
    back.Remove(0);
    back.Remove(0);
    ASSERT_TRUE(back.WriteList(ini));  // an emptied list leaves no old keys behind
    CRecentFileList empty(57616, "Recent File List");
    empty.ReadList(ini);
    EXPECT_EQ(empty.GetCount(), 0u);
}

}  // namespace
