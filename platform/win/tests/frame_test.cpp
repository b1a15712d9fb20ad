// Frames between programs: the header's layout and what a receiver does with
// frames it must not trust.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "../src/frame.h"
#include "pelx/testing/printcase.h"
#include "wintest.h"

using namespace pelx::win;
using namespace pelx::win::detail;
using namespace pelx::win::testing;

namespace {

// --- Header layout -------------------------------------------------------------

TEST(FrameHeader, RoundTripsLittleEndian) {
    FrameHeader h;
    h.kind = FrameKind::Send;
    h.length = 40;
    h.hwnd = 0x12345678;
    h.message = WM_COPYDATA;
    h.wParam = 0x1122334455667788ull;
    // Stored as 0xFFFFFFFFFFFFFFFE, so all 64 bits must survive for the cast back to give -2.
    h.lParam = static_cast<uint64_t>(-2);
    h.seq = 7;
    auto bytes = encodeHeader(h);
    EXPECT_EQ(bytes[0], 0x50);  // "PXWM"
    // The window handle takes bytes 12 to 15, lowest byte first: 0x12345678 is stored as 78 56 34
    // 12. Checking both ends pins the offset as well as the byte order.
    EXPECT_EQ(bytes[12], 0x78);
    EXPECT_EQ(bytes[15], 0x12);
    // wParam starts at byte 24 with its low byte, 0x88.
    EXPECT_EQ(bytes[24], 0x88);
    DecodeError err;
    auto back = decodeHeader(bytes, &err);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, FrameKind::Send);
    EXPECT_EQ(back->hwnd, h.hwnd);
    EXPECT_EQ(back->wParam, h.wParam);
    EXPECT_EQ(static_cast<int64_t>(back->lParam), -2);
    EXPECT_EQ(back->seq, 7u);
}

// One damaged header: the byte at `offset` is overwritten with `value`, and decodeHeader must
// answer with `expected`. `name` becomes the suffix of the test's name, so it has to be unique and
// alphanumeric.
struct BadHeader {
    const char* name;
    size_t offset;
    uint8_t value;
    DecodeError expected;
};
using pelx::testing::PrintTo;

class FrameHeaderRejects : public ::testing::TestWithParam<BadHeader> {};

TEST_P(FrameHeaderRejects, Case) {
    // Only one byte differs from an encoded default header, so each row aims at one check.
    auto bytes = encodeHeader(FrameHeader{});
    bytes[GetParam().offset] = GetParam().value;
    // Starts as None so that a refusal which forgets to set the error fails the comparison below.
    DecodeError err = DecodeError::None;
    EXPECT_FALSE(decodeHeader(bytes, &err));
    EXPECT_EQ(err, GetParam().expected);
}

// The rows follow the layout: magic from byte 0, version at 4, kind at 6, length in bytes 8 to 11.
// Byte 11 is the length's highest, so a 1 there means 1 << 24.
INSTANTIATE_TEST_SUITE_P(Table, FrameHeaderRejects,
                         ::testing::Values(BadHeader{"magic", 0, 0x00, DecodeError::BadMagic},
                                           BadHeader{"version", 4, 0x09, DecodeError::BadVersion},
                                           BadHeader{"kindZero", 6, 0x00, DecodeError::BadKind},
                                           BadHeader{"kindUnknown", 6, 0x06, DecodeError::BadKind},
                                           BadHeader{"length", 11, 0x01,
                                                     DecodeError::TooLarge}),  // 16 MiB
                         [](const auto& info) { return std::string(info.param.name); });

// For WM_SETTEXT and WM_CREATE the message number alone decides, even with a zero lParam. For
// WM_TIMER the lParam decides, since a nonzero one is a callback's address. Above WM_USER a value
// that merely looks like an address is let through.
TEST(FrameHeader, PointerMessagesAreKnown) {
    EXPECT_TRUE(carriesPointer(WM_SETTEXT, 0));
    EXPECT_TRUE(carriesPointer(WM_CREATE, 0));
    EXPECT_TRUE(carriesPointer(WM_TIMER, 0x1000));
    EXPECT_FALSE(carriesPointer(WM_TIMER, 0));
    EXPECT_FALSE(carriesPointer(WM_CLOSE, 0));
    EXPECT_FALSE(carriesPointer(WM_USER + 2000, 0x7FFF0000));
}

// --- A receiver facing a raw socket ------------------------------------------------

class UntrustedFrames : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        // The handler is a member because makeWindow is given its address and the window goes on
        // calling it after SetUp returns.
        handler_ = [this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            // Besides the user range, the pointer messages the tests try to smuggle in are
            // recorded, so an unexpected entry in got_ shows that one reached the window.
            if (m >= WM_USER || m == WM_SETTEXT || m == WM_COPYDATA || m == WM_GETTEXT)
                got_.push_back({m, wp});
            return DefWindowProc(w, m, wp, lp);
        };
        self_ = makeWindow("Target", "", &handler_);
        ASSERT_NE(self_, 0u);
        socketPath_ = (sessionDirPath() / "win" / (std::to_string(::getpid()) + ".sock")).string();
    }

    // Connects to this process's own socket without the library's sending code, so a test can
    // write whatever bytes it likes. Returns -1 on failure; otherwise the caller closes the
    // descriptor.
    int connectRaw() const {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The address was zeroed and at most size - 1 bytes are copied, so the path stays
        // terminated.
        std::strncpy(addr.sun_path, socketPath_.c_str(), sizeof addr.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return -1;
        }
        timeval tv{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        return fd;
    }
    // Builds a frame without a body. Tests that need a Send, a sequence number or a false length
    // change the returned copy.
    static FrameHeader post(HWND hwnd, UINT message, uint64_t wParam, uint64_t lParam = 0) {
        FrameHeader h;
        h.kind = FrameKind::Post;
        h.hwnd = hwnd;
        h.message = message;
        h.wParam = wParam;
        h.lParam = lParam;
        return h;
    }
    // The payload goes out as given and the header's length is not derived from it, so a caller
    // sets h.length itself. A failed ASSERT here leaves only this helper, not the test.
    static void write(int fd, const FrameHeader& h, const std::string& payload = {}) {
        auto bytes = encodeHeader(h);
        ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
        if (!payload.empty())
            ::send(fd, payload.data(), payload.size(), MSG_NOSIGNAL);
    }
    // The answer to a sent message, read from the raw socket (pumping the
    // receiving side in between, which is this process).
    std::optional<FrameHeader> readReply(int fd) {
        std::array<uint8_t, kFrameHeaderSize> buf{};
        size_t have = 0;
        pumpFor([&] {
            // The header may come in pieces, so `have` carries over between passes. A result of -1
            // (nothing there yet) leaves it alone and the next pass tries again; 0 means the
            // connection was closed and ends the wait.
            ssize_t n = ::recv(fd, buf.data() + have, buf.size() - have, MSG_DONTWAIT);
            if (n > 0)
                have += static_cast<size_t>(n);
            return have == buf.size() || n == 0;
        });
        // Reached with too few bytes after a close or when the pump ran out of time. Only a header
        // is read here, so a reply's body would stay in the socket.
        if (have != buf.size())
            return std::nullopt;
        return decodeHeader(buf, nullptr);
    }
    // The server closed the connection (read gives 0) while we pump.
    bool closedByPeer(int fd) {
        return pumpFor([&] {
            char c;
            ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
            // A close with unread data still on the server's side shows as ECONNRESET instead of
            // 0, so both count. Bytes that do arrive are discarded and the wait goes on.
            return n == 0 || (n < 0 && errno == ECONNRESET);
        });
    }
    // Posts a marker through a fresh connection and waits for it: everything
    // written before has been handled by then.
    void sync() {
        int fd = connectRaw();
        ASSERT_GE(fd, 0);
        write(fd, post(self_, WM_USER + 99, 0));
        ASSERT_TRUE(pumpFor([&] { return !got_.empty() && got_.back().first == WM_USER + 99; }));
        // The marker is taken off again, so got_ holds just the messages the test itself caused.
        got_.pop_back();
        ::close(fd);
    }

    Handler handler_;
    HWND self_ = 0;
    std::string socketPath_;
    std::vector<std::pair<UINT, WPARAM>> got_;
};

TEST_F(UntrustedFrames, AFrameWrittenByteByByteArrives) {
    int fd = connectRaw();
    ASSERT_GE(fd, 0);
    auto bytes = encodeHeader(post(self_, WM_USER + 1, 77));
    for (uint8_t b : bytes) {
        ::send(fd, &b, 1, MSG_NOSIGNAL);
        // Pumping after each byte makes the receiver meet a header of every incomplete length and
        // keep what it has until the rest comes.
        pumpPending();
    }
    ASSERT_TRUE(pumpFor([&] { return !got_.empty(); }));
    EXPECT_EQ(got_.front(), std::make_pair(WM_USER + 1, WPARAM{77}));
    ::close(fd);
}

TEST_F(UntrustedFrames, PointerAndForeignMessagesAreDropped) {
    int fd = connectRaw();
    ASSERT_GE(fd, 0);
    write(fd, post(self_, WM_SETTEXT, 0, 0xDEAD0000));  // would be read as a pointer here
    write(fd, post(self_, WM_COPYDATA, 0, 1));
    write(fd, post(0x7FFFF001, WM_USER + 2, 0));  // no window of ours
    FrameHeader withBody = post(self_, WM_USER + 3, 0);
    // The receiver must still consume these four bytes: left in the stream, "abcd" would be taken
    // for the start of the next header.
    withBody.length = 4;  // a posted message has no body
    write(fd, withBody, "abcd");
    write(fd, post(self_, WM_USER + 4, 4));  // the stream goes on after them
    ASSERT_TRUE(pumpFor([&] { return !got_.empty(); }));
    // The wait above ends at the first delivery. The marker gives a wrongly accepted frame time to
    // show before the exact comparison.
    sync();
    EXPECT_EQ(got_, (std::vector<std::pair<UINT, WPARAM>>{{WM_USER + 4, 4}}));

    // A Send cannot be dropped silently like a Post, because its sender waits. The refusal comes
    // back as a Reply with the same seq and the status in the message field.
    FrameHeader send = post(0x7FFFF001, WM_USER + 5, 0);
    send.kind = FrameKind::Send;
    send.seq = 11;
    write(fd, send);
    auto reply = readReply(fd);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, FrameKind::Reply);
    EXPECT_EQ(reply->seq, 11u);
    EXPECT_EQ(reply->message, static_cast<uint32_t>(ReplyStatus::NoWindow));

    // This window exists, so the refusal is due to the message alone: lParam would be used as the
    // address of a buffer to write to.
    send = post(self_, WM_GETTEXT, 100, 0xDEAD0000);
    send.kind = FrameKind::Send;
    send.seq = 12;
    write(fd, send);
    reply = readReply(fd);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->message, static_cast<uint32_t>(ReplyStatus::Refused));
    // The one entry is WM_USER + 4 from above. WM_GETTEXT is recorded too, so a call would have
    // made it two.
    EXPECT_EQ(got_.size(), 1u) << "the window was never called with it";
    ::close(fd);
}

TEST_F(UntrustedFrames, AMalformedOrOversizedStreamIsCut) {
    for (auto corrupt : std::vector<std::function<void(std::array<uint8_t, kFrameHeaderSize>&)>>{
             [](auto& b) { b[0] ^= 0xFF; },     // not a frame at all
             [](auto& b) { b[11] = 0x10; }}) {  // 256 MiB announced
        // Each corruption needs a connection of its own, since the receiver ends the one it came
        // through.
        int fd = connectRaw();
        ASSERT_GE(fd, 0);
        auto bytes = encodeHeader(post(self_, WM_USER + 6, 0));
        corrupt(bytes);
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // No body follows the header, so the receiver has to decide on the announced length alone
        // instead of waiting for the data.
        EXPECT_TRUE(closedByPeer(fd));
        ::close(fd);
    }
    sync();  // and the next connection is served as usual
    EXPECT_TRUE(got_.empty());
}

// Runs as root only: a process of another user reaches the socket (the test
// opens the directories for it) and is turned away.
TEST_F(UntrustedFrames, AProcessOfAnotherUserIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    namespace fs = std::filesystem;
    // Connecting takes search permission on each directory and write permission on the socket.
    // With both granted, the refusal has to come from the receiver and not from the file system.
    const std::vector<fs::path> dirs{tempDir(), sessionDirPath(), sessionDirPath() / "win"};
    for (auto& d : dirs)
        ::chmod(d.c_str(), 0711);
    ::chmod(socketPath_.c_str(), 0666);
    // Encoded before the fork, because building the string may allocate memory, which the child
    // must not do.
    const std::string frame = [&] {
        auto b = encodeHeader(post(self_, WM_USER + 7, 7));
        return std::string(b.begin(), b.end());
    }();
    pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls from here on; never outlive the test.
        ::alarm(10);
        // The group goes first: once the user id is given up, the process may no longer change its
        // group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, socketPath_.c_str(), socketPath_.size());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            ::_exit(11);
        ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        char c;
        // If the server kept the connection open without answering, this would block until the
        // alarm kills the child, and WIFEXITED below would fail.
        ssize_t n = ::recv(fd, &c, 1, 0);  // the server closes on us
        ::_exit(n == 0 || n < 0 ? 0 : 12);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    // Polled instead of waited for, so that this process keeps pumping while the child depends on
    // it for an answer.
    ASSERT_TRUE(pumpFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
    // The modes go back before the exit status is judged, so a failed check there does not leave
    // them open.
    for (auto& d : dirs)
        ::chmod(d.c_str(), 0700);
    ::chmod(socketPath_.c_str(), 0600);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no uid change, 11: no connection, 12: not refused";
    sync();
    EXPECT_TRUE(got_.empty()) << "nothing from the other user was delivered";
}

}  // namespace
