/*
 * Checks the global atom table from this process and, through a helper program, from a second one.
 * The fixture's helper runs that program to its end and hands back its exit code, so changes made
 * on one side can be looked up on the other. The cases move from reference counts and case-blind
 * lookup over name limits and integer atoms to sharing and to a damaged table file. Counts are
 * compared exactly, so adding or removing one add or delete call shifts the results after it.
 */
#include "pelx/atoms.h"

#include <gtest/gtest.h>

#include <fstream>

#include "pelx/process.h"
#include "pelx/testing/isolatedtest.h"
#include "systemtest.h"

using namespace std::chrono_literals;

class AtomsTest : public pelx::testing::IsolatedTest {
protected:
    // A failed start, a wait past 10 seconds and death by a signal all become -1, which cannot be
    // mistaken for the helper's own answers 0 and 1.
    int helper(const std::string& mode, const std::string& name) {
        const std::string argv[] = {pelx::testing::helperPath().string(), mode, name};
        auto started = pelx::spawnProcess(argv);
        if (!started.started())
            return -1;
        auto exit = pelx::waitForProcess(started.pid, 10s);
        return exit.status == pelx::ProcessExit::Status::Exited ? exit.code : -1;
    }
};

TEST_F(AtomsTest, ReferenceCountedAndCaseBlind) {
    const ATOM atom = pelx::globalAddAtom("ARMI_HSREAD_ON");
    EXPECT_GE(atom, 0xC000);
    // This add in another case takes a second reference to the same atom, so two deletes are
    // needed below before the name is gone.
    EXPECT_EQ(pelx::globalAddAtom("armi_hsread_on"), atom);
    EXPECT_EQ(pelx::globalFindAtom("Armi_HsRead_On"), atom);
    EXPECT_EQ(pelx::globalGetAtomName(atom), "ARMI_HSREAD_ON") << "the first spelling is kept";
    EXPECT_NE(pelx::globalAddAtom("ARMI_HSREAD_FAIL"), atom);

    EXPECT_EQ(pelx::globalDeleteAtom(atom), 0);
    EXPECT_EQ(pelx::globalFindAtom("ARMI_HSREAD_ON"), atom) << "one reference is left";
    EXPECT_EQ(pelx::globalDeleteAtom(atom), 0);
    EXPECT_EQ(pelx::globalFindAtom("ARMI_HSREAD_ON"), 0);
    EXPECT_FALSE(pelx::globalGetAtomName(atom));
    // Delete returns 0 on success and hands the atom back on failure.
    EXPECT_EQ(pelx::globalDeleteAtom(atom), atom) << "no such atom any more";

    pelx::globalAddAtom("ARMI_HSREAD_SUCCESS");
    pelx::globalAddAtom("ARMI_HSREAD_SUCCESS");
    pelx::globalAddAtom("ARMI_HSREAD_SUCCESS");
    // The result counts the references dropped, here 3 for one atom, not the atoms removed.
    EXPECT_EQ(pelx::globalDeleteAtomAll("armi_hsread_success"), 3);
    EXPECT_EQ(pelx::globalFindAtom("ARMI_HSREAD_SUCCESS"), 0);
    EXPECT_EQ(pelx::globalDeleteAtomAll("ARMI_HSREAD_SUCCESS"), 0);
    EXPECT_NE(pelx::globalFindAtom("ARMI_HSREAD_FAIL"), 0) << "other atoms stay";
}

TEST_F(AtomsTest, NameRulesAndIntegerAtoms) {
    EXPECT_NE(pelx::globalAddAtom(std::string(255, 'n')), 0);
    EXPECT_EQ(pelx::globalAddAtom(std::string(256, 'n')), 0);
    EXPECT_EQ(pelx::globalAddAtom(""), 0);
    // The explicit length keeps the NUL inside the string; a bare literal would end after the "a"
    // and test an ordinary name.
    EXPECT_EQ(pelx::globalAddAtom(std::string("a\0b", 3)), 0);

    // The table is line-based text with percent escapes, so a newline, percent signs, a ready-made
    // "%25" and non-ASCII bytes must all survive the round trip.
    const std::string odd = "line\nbreak % 100%25 \xC3\xA4";
    const ATOM atom = pelx::globalAddAtom(odd);
    ASSERT_NE(atom, 0);
    EXPECT_EQ(pelx::globalGetAtomName(atom), odd);

    // A decimal number after "#" is the atom itself and stops below 0xC000, where string atoms
    // begin: 49152 is 0xC000 and is refused, as is 0.
    EXPECT_EQ(pelx::globalAddAtom("#1234"), 1234);
    EXPECT_EQ(pelx::globalFindAtom("#1234"), 1234);
    EXPECT_EQ(pelx::globalGetAtomName(1234), "#1234");
    EXPECT_EQ(pelx::globalAddAtom("#0"), 0);
    EXPECT_EQ(pelx::globalAddAtom("#49152"), 0);
    EXPECT_GE(pelx::globalAddAtom("#12a"), 0xC000) << "not a number: a string atom";
}

TEST_F(AtomsTest, SharedByTheProcessesOfTheSession) {
    // Exit code 0 shows just that the helper ran, since it ignores the result of the add; the
    // lookup that follows is the proof. The helper has ended by then, so the atom outlives its
    // creator.
    EXPECT_EQ(helper("atom-add", "ARMI_HSREAD_SUCCESS"), 0);
    const ATOM atom = pelx::globalFindAtom("ARMI_HSREAD_SUCCESS");
    EXPECT_NE(atom, 0) << "added by another process";
    EXPECT_EQ(pelx::globalAddAtom("ARMI_HSREAD_SUCCESS"), atom);
    // One reference came from each process, which makes 2.
    EXPECT_EQ(pelx::globalDeleteAtomAll("ARMI_HSREAD_SUCCESS"), 2);
    EXPECT_EQ(helper("atom-find", "ARMI_HSREAD_SUCCESS"), 1) << "deleted for the other process too";
}

TEST_F(AtomsTest, DamagedTableLinesAreDroppedNotTheRest) {
    const ATOM good = pelx::globalAddAtom("GOOD");
    ASSERT_NE(good, 0);
    {
        // The inner scope closes the stream, so the appended lines are in the file before the next
        // lookup reads it.
        std::ofstream table(sessionDirPath() / "atoms" / "table", std::ios::app);
        // A line holds the atom in hex, its count and its name. The bad ones have no such shape, a
        // zero count, a number below C000 or a broken escape; "good" repeats an existing name in
        // another case, and FINE is valid.
        table
            << "garbage line\nC001 0 ZERO_REFS\n1234 1 LOW_NUMBER\nC002 1 bad%escape\nC003 1 good\n"
            << "C004 1 FINE\n";
    }
    EXPECT_EQ(pelx::globalFindAtom("GOOD"), good);
    EXPECT_NE(pelx::globalFindAtom("FINE"), 0);
    for (const char* dropped : {"ZERO_REFS", "LOW_NUMBER", "bad%escape"})
        EXPECT_EQ(pelx::globalFindAtom(dropped), 0) << dropped;
    // Adding after the damage must work too and must leave GOOD with its number.
    EXPECT_NE(pelx::globalAddAtom("NEW"), 0);
    EXPECT_EQ(pelx::globalFindAtom("GOOD"), good);
}
