// A modal dialog opened while handling a message another program sent: both
// programs go on answering while it is up, and the sender gets its result.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>
#include <thread>

#include "afxtest.h"
#include "peerprotocol.h"
#include "pelx/afx/dialog.h"
#include "pelx/afx/prompts.h"
#include "pelx/win/winapi.h"

// POSIX leaves the declaration to the program; posix_spawn below hands this environment to the
// peer.
extern char** environ;

namespace afxtest {
namespace {

// Shared by the test body, which waits on these fields, and testProc, which fills them in while
// messages are pumped.
struct State {
    HWND peer = 0;
    LRESULT pingDuringDialog = 0;
    bool dialogUp = false;
    // -1 means no answer has come yet; the test waits until it changes.
    long result = -1;
    int postedWhileUp = 0;
};
State* g_state = nullptr;

class OkDialog : public CDialog {
public:
    void OnCreateControls(QWidget* d) override {
        auto* layout = new QVBoxLayout(d);
        // The button's ID 1 is what DoModal returns once it is clicked.
        layout->addWidget(Add(new QPushButton("OK", d), 1));
    }
};

LRESULT testProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kPeerReady:
            g_state->peer = static_cast<HWND>(wParam);
            return 0;
        case kOpenModal: {
            OkDialog dlg;
            // Set before DoModal because that call blocks. The lambda holds dlg by reference, so
            // the dialog's widget is the timer's context: once the widget is gone, the timer
            // cannot fire.
            QTimer::singleShot(50, dlg.GetWidget(), [&] {
                g_state->dialogUp = dlg.GetWidget()->isVisible();
                // The sender waits in its SendMessage and still answers.
                g_state->pingDuringDialog = SendMessage(g_state->peer, kPeerPing, 0, 21);
                // Our own queue still runs too.
                PostMessage(hwnd, WM_USER + 1, 0, 0);
                // The second delay gives the message posted above time to be handled before the
                // click closes the dialog.
                QTimer::singleShot(50, dlg.GetWidget(),
                                   [&] { qobject_cast<QPushButton*>(dlg.GetDlgItem(1))->click(); });
            });
            // The peer's SendMessage stays blocked until this returns, and the dialog's result is
            // its answer.
            return dlg.DoModal();
        }
        case WM_USER + 1:
            ++g_state->postedWhileUp;
            return 0;
        case kPeerResult:
            g_state->result = static_cast<long>(wParam);
            return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class ModalAcrossPrograms : public AfxTest {};

TEST_F(ModalAcrossPrograms, DialogInsideASentMessage) {
    ASSERT_TRUE(startApp());
    // Removes the hook that the fixture uses to replace modal loops.
    pelx::afx::SetModalHook({});  // a real modal loop
    State state;
    g_state = &state;
    WNDCLASS wc{};
    wc.lpfnWndProc = testProc;
    wc.lpszClassName = "AfxModalTest";
    ASSERT_TRUE(RegisterClass(&wc));
    const HWND me = CreateWindow("AfxModalTest", "test", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
    ASSERT_NE(me, 0u);

    const std::string exe =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "afx_peer").string();
    // posix_spawn takes writable char pointers, so the arguments live in named strings that
    // outlast the call.
    std::string a0 = exe, a1 = std::to_string(me), a2 = "AfxModalPeer";
    char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
    ASSERT_TRUE(pumpFor([&] { return state.peer != 0; }));

    // Posted rather than sent, so the test goes straight on to pumping, which the peer's
    // kOpenModal needs.
    PostMessage(state.peer, kPeerGo, me, 0);
    ASSERT_TRUE(pumpFor([&] { return state.result != -1; }));
    EXPECT_TRUE(state.dialogUp);
    EXPECT_EQ(state.pingDuringDialog, 42);
    EXPECT_EQ(state.postedWhileUp, 1);
    EXPECT_EQ(state.result, 1);  // the dialog's OK reached the other program
    EXPECT_EQ(SendMessage(state.peer, kPeerPing, 0, 5), 10);

    PostMessage(state.peer, WM_CLOSE, 0, 0);
    int status = 0;
    // Up to 500 turns of 10 ms give the peer about five seconds to end. On the last turn it is
    // killed and then waited for, so no process is left behind.
    for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) != pid; ++i) {
        pumpEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (i == 499) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the peer did not end";
        }
    }
    // The window goes first, so no message can reach testProc once g_state is null.
    DestroyWindow(me);
    g_state = nullptr;
}

}  // namespace
}  // namespace afxtest
