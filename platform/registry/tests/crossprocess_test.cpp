// Changes made by another process: seen at once, through handles opened
// before, and never lost when two processes write at the same time.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include "registryfixture.h"

namespace pelx::registry::testing {
namespace {

// Returns without waiting, so the helper runs alongside the test. The caller owns the process
// object. Forwarded channels put the helper's own output into the test log.
QProcess* startHelper(const QStringList& args) {
    auto* p = new QProcess;
    p->setProgram(QStringLiteral(REGISTRY_HELPER));
    p->setArguments(args);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start();
    return p;
}

// Runs the helper to its end. A timeout after 60 seconds or a crash gives -1, so comparing the
// result with 0 catches these as well as a failing exit code.
int runHelper(const QStringList& args) {
    std::unique_ptr<QProcess> p(startHelper(args));
    if (!p->waitForFinished(60000))
        return -1;
    return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
}

TEST_F(RegistryTest, ChangesOfAnotherProcessAreSeen) {
    ASSERT_TRUE(writeString("SOFTWARE\\Vantle\\Shared", "State", "one"));
    HKEY h = nullptr;
    ASSERT_EQ(open("SOFTWARE\\Vantle\\Shared", &h), ERROR_SUCCESS);
    KeyHandle shared(h);
    ASSERT_EQ(readString("SOFTWARE\\Vantle\\Shared", "State"), "one");  // now cached

    ASSERT_EQ(runHelper({"set", "SOFTWARE\\Vantle\\Shared", "State", "two"}), 0);
    // The query goes through the handle opened before the helper ran, so a stale cached "one"
    // would show up here.
    auto v = query(shared.key, "State");
    ASSERT_TRUE(v);
    EXPECT_STREQ(reinterpret_cast<const char*>(v->data.data()), "two");

    // Our own write after theirs keeps their change.
    ASSERT_EQ(runHelper({"set", "SOFTWARE\\Vantle\\Shared", "Theirs", "x"}), 0);
    // Writing from a tree loaded before the helper's change would drop "Theirs" from the file.
    ASSERT_EQ(set(shared.key, "Ours", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
    EXPECT_EQ(readString("SOFTWARE\\Vantle\\Shared", "Theirs"), "x");

    // The handle outlives its key: the later query reports a missing item, not an invalid handle.
    ASSERT_EQ(runHelper({"delete-key", "SOFTWARE\\Vantle\\Shared"}), 0);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(shared.key, "State", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
    constexpr int kEach = 40;
    std::unique_ptr<QProcess> a(
        startHelper({"fill", "SOFTWARE\\Busy", "a", QString::number(kEach)}));
    std::unique_ptr<QProcess> b(
        startHelper({"fill", "SOFTWARE\\Busy", "b", QString::number(kEach)}));
    // This process is the third writer, working while both helpers may still be running. Together
    // they should leave 3 * 40 = 120 values in one key.
    for (int i = 0; i < kEach; ++i)
        ASSERT_TRUE(writeDword("SOFTWARE\\Busy", "c" + std::to_string(i), static_cast<DWORD>(i)));
    ASSERT_TRUE(a->waitForFinished(60000));
    ASSERT_TRUE(b->waitForFinished(60000));
    EXPECT_EQ(a->exitCode(), 0);
    EXPECT_EQ(b->exitCode(), 0);

    // Exit codes alone would not reveal an overwritten value, so each name is read back and must
    // hold its own index.
    for (const char* prefix : {"a", "b", "c"})
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(readDword("SOFTWARE\\Busy", prefix + std::to_string(i)),
                      static_cast<DWORD>(i))
                << prefix << i;
}

}  // namespace
}  // namespace pelx::registry::testing
