/*
 * Exercises conversations within one thread and then with a peer program in another process. In
 * the first group client and server share the test's thread, so execute() itself dispatches the
 * message that runs the server's command. The fixture resets the window session around each test.
 * The peer tests start a separate program and repeat the connection attempt until its server
 * answers.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pelx/dde.h"
#include "pelx/module.h"
#include "pelx/process.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/win/pump.h"

using namespace std::chrono_literals;
using pelx::dde::Conversation;
using pelx::dde::ExecuteResult;
using pelx::dde::Server;

namespace {

class DdeTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        pelx::win::resetSession();
    }
    void TearDown() override {
        pelx::win::resetSession();
        IsolatedTest::TearDown();
    }

    // A server in this thread that records its commands; "[FAIL]" fails.
    std::unique_ptr<Server> recordingServer(const char* service, const char* topic) {
        // The handler captures the fixture and appends to commands, so the server must not outlive
        // it; the tests hold it in a local variable that goes first.
        return Server::create(service, topic, [this](HWND, std::string_view command) {
            commands.emplace_back(command);
            return command != "[FAIL]";
        });
    }

    std::vector<std::string> commands;
};

TEST_F(DdeTest, ConnectsByServiceAndTopicWithoutRegardToCase) {
    // Differs from the wanted server only in its service and is created first, so the client has
    // to pass over it.
    auto other = recordingServer("OTHER", "IOCR");
    auto server = recordingServer("IRIS", "IOCR");
    ASSERT_TRUE(server && other);

    auto c = Conversation::connect("iris", "iocr");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->serverWindow(), server->window());
    EXPECT_EQ(server->conversationCount(), 1u);
    EXPECT_EQ(other->conversationCount(), 0u);

    // Service and topic are each wrong once, since a match on one alone must not connect.
    EXPECT_FALSE(Conversation::connect("IRIS", "OTHERTOPIC"));
    EXPECT_FALSE(Conversation::connect("NOBODY", "IOCR"));
}

TEST_F(DdeTest, ExecutesCommandsInOrderWithTheirAcknowledgement) {
    auto server = recordingServer("IRIS", "IOCR");
    auto c = Conversation::connect("IRIS", "IOCR");
    ASSERT_TRUE(c);

    EXPECT_EQ(c->execute("[MINIMIZE]", 5s), ExecuteResult::Done);
    EXPECT_EQ(c->execute("[INPUT](/tmp/a b/pelx1.tif)", 5s), ExecuteResult::Done);
    EXPECT_EQ(c->execute("[FAIL]", 5s), ExecuteResult::Failed);
    // An empty command still carries its zero: 8 + 0 + 1 = 9 bytes, the smallest block the server
    // accepts.
    EXPECT_EQ(c->execute("", 5s), ExecuteResult::Done);
    EXPECT_EQ(commands, (std::vector<std::string>{"[MINIMIZE]", "[INPUT](/tmp/a b/pelx1.tif)",
                                                  "[FAIL]", ""}));
}

TEST_F(DdeTest, EndedConversationsNoLongerExecute) {
    auto server = recordingServer("IRIS", "IOCR");
    auto c = Conversation::connect("IRIS", "IOCR");
    ASSERT_TRUE(c);
    c->terminate();
    EXPECT_FALSE(c->connected());
    EXPECT_EQ(c->execute("[SCAN]", 5s), ExecuteResult::Disconnected);
    // terminate() only posts its message, so the server drops the client once this thread pumps.
    ASSERT_TRUE(pelx::win::pumpUntil([&] { return server->conversationCount() == 0; }, 10s) ==
                pelx::win::PumpResult::Done);

    // The server's side ends it too.
    auto d = Conversation::connect("IRIS", "IOCR");
    ASSERT_TRUE(d);
    server->terminateAll();
    // Delivers the posted WM_DDE_TERMINATE. The server's window still exists, so this message
    // alone is what makes the client see the end.
    pelx::win::pumpPending();
    EXPECT_EQ(d->execute("[SCAN]", 5s), ExecuteResult::Disconnected);
    EXPECT_TRUE(commands.empty());
}

TEST_F(DdeTest, ServerRefusesMalformedAndForeignBlocks) {
    auto server = recordingServer("IRIS", "IOCR");
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        ULONG_PTR dwData;
    };
    // Builds the eight header bytes with the id left at 0; only the magic matters to these cases.
    auto head = [](uint32_t magic) {
        std::vector<uint8_t> b(8, 0);
        std::memcpy(b.data(), &magic, 4);
        return b;
    };
    auto with = [](std::vector<uint8_t> b, std::string_view text) {
        b.insert(b.end(), text.begin(), text.end());
        return b;
    };
    auto c = Conversation::connect("IRIS", "IOCR");
    ASSERT_TRUE(c);
    // Each block breaks one rule. "header only" has 8 bytes where at least 9 are needed, and the
    // last one is well formed except for its dwData. Explicit lengths keep the zeros inside the
    // literals.
    const Case cases[] = {
        {"no terminating zero", with(head(0x45444450), "[SCAN]"), pelx::dde::WM_DDE_EXECUTE},
        {"zero inside", with(head(0x45444450), std::string_view("[SC\0AN]\0", 8)),
         pelx::dde::WM_DDE_EXECUTE},
        {"wrong magic", with(head(1), std::string_view("[SCAN]\0", 7)), pelx::dde::WM_DDE_EXECUTE},
        {"header only", head(0x45444450), pelx::dde::WM_DDE_EXECUTE},
        {"not an execute", with(head(0x45444450), std::string_view("[SCAN]\0", 7)), 7},
    };
    for (const auto& k : cases) {
        COPYDATASTRUCT cds{k.dwData, static_cast<DWORD>(k.block.size()), (void*)k.block.data()};
        // Sent directly, because execute() builds only well-formed blocks. The reply of 0 is the
        // refusal.
        EXPECT_EQ(SendMessage(server->window(), WM_COPYDATA, c->clientWindow(),
                              reinterpret_cast<LPARAM>(&cds)),
                  0)
            << k.what;
    }
    // A window that never initiated is refused as well.
    const auto good = with(head(0x45444450), std::string_view("[SCAN]\0", 7));
    COPYDATASTRUCT cds{pelx::dde::WM_DDE_EXECUTE, static_cast<DWORD>(good.size()),
                       (void*)good.data()};
    // The block is valid here; the server's own window as sender is not among its clients.
    EXPECT_EQ(SendMessage(server->window(), WM_COPYDATA, server->window(),
                          reinterpret_cast<LPARAM>(&cds)),
              0);
    // A command queued by mistake would run only when messages are pumped, so this has to come
    // before the check that none ran.
    pelx::win::pumpPending();
    EXPECT_TRUE(commands.empty());
}

class DdePeerTest : public DdeTest {
protected:
    pid_t startPeer() {
        // The peer program is expected beside the test executable. Its two arguments are the
        // service and topic that connectToPeer() asks for.
        const auto peer = pelx::executablePath()->parent_path() / "dde_test_peer";
        const std::vector<std::string> argv{peer.string(), "PEER", "TOPIC"};
        const auto r = pelx::spawnProcess(argv);
        EXPECT_TRUE(r.started()) << r.message;
        return r.pid;
    }
    std::unique_ptr<Conversation> connectToPeer() {
        std::unique_ptr<Conversation> c;
        // The peer needs time to create its window, so the predicate tries a fresh connect until
        // one succeeds. The assignment inside it keeps the conversation; if time runs out the
        // result is null, which callers assert against.
        pelx::win::pumpUntil([&] { return bool(c = Conversation::connect("PEER", "TOPIC")); }, 20s,
                             50ms);
        return c;
    }
};

TEST_F(DdePeerTest, TalksToAServerInAnotherProgram) {
    const pid_t pid = startPeer();
    auto c = connectToPeer();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->execute("[OUTPUT](/tmp/x,NEW)", 20s), ExecuteResult::Done);
    EXPECT_EQ(c->execute("[FAIL]", 20s), ExecuteResult::Failed);
    EXPECT_EQ(c->execute("[SLEEP](200)", 20s), ExecuteResult::Done);
    // The peer exits after this command, yet its acknowledgement must still win over the loss of
    // the window.
    EXPECT_EQ(c->execute("[END]", 20s), ExecuteResult::Done);
    // Waiting for the exit first makes the Disconnected below independent of timing.
    EXPECT_EQ(pelx::waitForProcess(pid, 20s).status, pelx::ProcessExit::Status::Exited);
    EXPECT_EQ(c->execute("[SCAN]", 20s), ExecuteResult::Disconnected);
}

TEST_F(DdePeerTest, AServerThatDiesEndsTheWaitAtOnce) {
    const pid_t pid = startPeer();
    auto c = connectToPeer();
    ASSERT_TRUE(c);
    // The peer sleeps in its handler; killed meanwhile, the wait must end as
    // a lost conversation rather than run into its (long) limit.
    std::thread killer([pid] {
        // Gives the command time to reach the peer's handler before the kill.
        std::this_thread::sleep_for(300ms);
        ::kill(pid, SIGKILL);
        pelx::waitForProcess(pid, 20s);  // a zombie would still own its windows
    });
    // A killed peer posts neither an acknowledgement nor a terminate, so execute() has to notice
    // through IsWindow. It then allows up to 500 ms for last messages before giving up, far below
    // the limit of 600 s.
    EXPECT_EQ(c->execute("[SLEEP](100000)", 600s), ExecuteResult::Disconnected);
    // A std::thread destroyed while still joinable would end the whole test program.
    killer.join();
}

}  // namespace
