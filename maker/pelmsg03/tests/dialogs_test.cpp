// The real dialogs on the offscreen platform. Set PELX_SCREENSHOT_DIR to keep
// pictures of them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "pelmsg03.h"
#include "pelx/profile.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/testing/messagerecorder.h"
#include "pelx/win/pump.h"
#include "pelx/win/winapi.h"
#include "testmodule.h"

namespace {

using namespace std::chrono_literals;

// Pictures are a by-product: with the variable unset or empty nothing is saved, and the result of
// the save has no part in the test.
void keepPicture(QWidget* w, const char* name) {
    if (const char* dir = std::getenv("PELX_SCREENSHOT_DIR"); dir && *dir)
        w->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

// Acts on the next modal dialog once it is up (from inside its own loop).
void whenModal(std::function<void(QDialog*)> act) {
    // Has to be armed before the call that opens the dialog, because that call returns only once
    // the dialog is closed. The timer then fires inside the dialog's own event loop and looks
    // every 5 ms for a modal widget.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // Stopped before acting, so that the action runs once even if it spins an event loop
            // itself. deleteLater() instead of delete, because the lambda running here belongs to
            // the timer's connection.
            timer->stop();
            timer->deleteLater();
            act(d);
        }
    });
    timer->start();
}

QPushButton* button(QWidget* w, const char* name) {
    return w->findChild<QPushButton*>(name);
}
QString labelText(QWidget* w, const char* name) {
    auto* l = w->findChild<QLabel*>(name);
    return l ? l->text() : QString("<none>");
}

class Dialogs : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        setEnv("PELX_MSGBOX_SCRIPT", "");  // real windows here
        // Without this the offscreen platform counts as one that shows nothing, and boxes would be
        // answered before a test could touch them.
        setEnv("PELX_MSGBOX_SHOW_OFFSCREEN", "1");
        // The tests refer to these texts by number, as callers do with the strings of a resource
        // module.
        module = pelx::msg::testing::loadStringModule(
            tempDir() / "strings.res",
            {{8758, "The scan could not be finished."},
             {8762, "Scanner"},
             {8769, "Press Details to see what the device reported."},
             {8774,
              "The scanner is busy with another job.\nWait until it has finished, then choose "
              "Retry."},
             {4978, "Scanned pages can be sent by e-mail once an e-mail program is set up."}});
        ASSERT_NE(module, 0u);
    }
    void TearDown() override {
        FreeResModule(module);
        IsolatedTest::TearDown();
    }
    HINSTANCE module = 0;
};

// The lambda runs while VantleMessageBoxIndirectEx is still waiting, so it copies what it sees
// into locals; the widgets may be gone once the call returns.
TEST_F(Dialogs, MessageBoxShowsItsTextsAndButtonsAndAnswersTheOneClicked) {
    QStringList buttons;
    QString text, code;
    bool hasIcon = false;
    whenModal([&](QDialog* d) {
        keepPicture(d, "messagebox");
        for (auto* b : d->findChildren<QPushButton*>())
            buttons << b->objectName() + "=" + b->text();
        text = labelText(d, "text");
        code = labelText(d, "code");
        hasIcon = d->findChild<QLabel*>("icon") != nullptr;
        EXPECT_EQ(d->windowTitle(), "Scanner");
        // Buttons are named "answer" plus the value they return: IDRETRY is 4 and IDCANCEL is 2.
        button(d, "answer4")->click();
    });
    VANTLEMSGREQUEST r{};
    r.cbSize = sizeof r;
    // Holds the button set without an icon flag, so the icon found below comes from the code in
    // dwStyle.
    r.dwKind = MB_RETRYCANCEL;
    r.dwStyle = 0xA0020000;
    r.hResModule = module;
    r.text = 8774;
    r.caption = 8762;
    EXPECT_EQ(VantleMessageBoxIndirectEx(&r, "\\pelxsapi\\scanapi", 1), IDRETRY);
    EXPECT_EQ(buttons, (QStringList{"answer4=&Retry", "answer2=Cancel"}));
    EXPECT_TRUE(text.startsWith("The scanner is busy"));
    EXPECT_EQ(code, "Message code 0xA0020000");
    EXPECT_TRUE(hasIcon);
}

// Escape makes QDialog call reject(). A Yes/No box has no Cancel to return, so its safe answer is
// IDNO, while OK/Cancel gives IDCANCEL.
TEST_F(Dialogs, ClosingWithoutAButtonGivesTheSafeAnswer) {
    for (UINT set : {MB_YESNO, MB_OKCANCEL}) {
        whenModal([](QDialog* d) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(d, &esc);
        });
        EXPECT_EQ(
            VantleMessageBox(0, 0xA0080000, 0, 3, module, "Apply the changes?", "Settings", set),
            set == MB_YESNO ? IDNO : IDCANCEL);
    }
}

// The handler is a plain function that cannot capture locals, so it leaves its arguments in these
// globals for the test to read.
UINT gHelpTopic = 0;
DWORD gHelpDevice = 0;
void recordHelp(HWND, DWORD device, UINT topic) {
    gHelpTopic = topic;
    gHelpDevice = device;
}

TEST_F(Dialogs, HelpButtonOpensTheTopicOfTheCode) {
    // Starts as true so that the check fails if the lambda never ran.
    bool helpShown = true;
    whenModal([&](QDialog* d) {
        helpShown = button(d, "help") != nullptr;
        d->reject();
    });
    VantleMessageBoxEx(0, 0x910F26EC, 4, 0, module, "No handler yet", nullptr, MB_OK, nullptr, 0);
    EXPECT_FALSE(helpShown) << "no Help button without a handler";

    VantleMsgSetHelpHandler(recordHelp);
    bool stillOpen = false;
    whenModal([&](QDialog* d) {
        // Help must not end the box: it is still visible after the click, and only answer1 (IDOK)
        // closes it.
        button(d, "help")->click();
        stillOpen = d->isVisible();
        button(d, "answer1")->click();
    });
    EXPECT_EQ(VantleMessageBoxEx(0, 0x910F26EC, 4, 0, module, "Set up e-mail first.", nullptr,
                                 MB_OK, "\\pelviewr\\Viewr", 10),
              IDOK);
    // The handler is set for the whole module and not for one box, so it is taken out again before
    // other tests open theirs.
    VantleMsgSetHelpHandler(nullptr);
    // The topic is the low half of the code: 0x26EC is 9964. The device is the third argument of
    // the call.
    EXPECT_EQ(gHelpTopic, 9964u);
    EXPECT_EQ(gHelpDevice, 4u);
    EXPECT_TRUE(stillOpen);
}

TEST_F(Dialogs, StatusDialogTellsItsWindowWhichButtonWasPressed) {
    pelx::testing::MessageRecorder notices("StatusNoticeOwner", 0x40E);
    HWND scanWindow = notices.createWindow();
    ASSERT_NE(scanWindow, 0u);

    VANTLEMSGREQUEST r = pelx::msg::testing::uploadErrorRequest(module, scanWindow);
    r.extra[0] = 0;
    HWND hwnd = VantleStatusDialogIndirectEx(&r, "\\pelxsapi\\scanapi", 2);
    ASSERT_NE(hwnd, 0u);
    EXPECT_TRUE(IsWindow(hwnd));
    // The API hands out only a window handle, so the Qt dialog is looked up by object name among
    // the visible top-level widgets.
    QDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "VantleStatusDialog" && w->isVisible())
            dialog = qobject_cast<QDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isModal());
    keepPicture(dialog, "statusdialog");
    // The constructor passes the notify value as the button's number, so these names carry the
    // values of VMSG_NOTIFY_BUTTON1 and VMSG_NOTIFY_BUTTON2.
    QPushButton* close = button(dialog, "answer11");
    QPushButton* details = button(dialog, "answer12");
    ASSERT_TRUE(close && details);
    EXPECT_EQ(close->text(), "Close");
    EXPECT_EQ(details->text(), "&Details...");

    details->click();
    // The notice is posted, not sent, so it need not have arrived when click() returns.
    notices.waitFor(1, 30s);
    ASSERT_EQ(notices.messages().size(), 1u);
    EXPECT_EQ(notices.messages()[0].wParam, VMSG_NOTIFY_BUTTON2);
    EXPECT_EQ(notices.messages()[0].lParam, static_cast<LPARAM>(hwnd));
    EXPECT_FALSE(details->isEnabled()) << "no second press until the owner answers";
    // This is the owner's reply to the first notice. The dialog does not enable its buttons again
    // by itself after a press.
    EXPECT_TRUE(VantleStatusDialogEnableButtons(hwnd, TRUE));
    EXPECT_TRUE(details->isEnabled());

    EXPECT_TRUE(VantleStatusDialogSetMessage(hwnd, "Retrying in 20 seconds"));
    EXPECT_EQ(labelText(dialog, "text"), "Retrying in 20 seconds");
    // close() ends in closeEvent(), which refuses the event and posts VMSG_NOTIFY_CLOSED, so the
    // dialog stays up and a second notice arrives.
    dialog->close();  // the frame's close button
    notices.waitFor(2, 30s);
    ASSERT_EQ(notices.messages().size(), 2u);
    EXPECT_EQ(notices.messages()[1].wParam, VMSG_NOTIFY_CLOSED);
    EXPECT_TRUE(dialog->isVisible()) << "only its owner ends it";

    // A QPointer turns null when its object is deleted, which shows that the destroy call has
    // deleted the dialog by the time it returns.
    QPointer<QDialog> watch(dialog);
    EXPECT_TRUE(VantleStatusDialogDestroy(hwnd));
    EXPECT_TRUE(watch.isNull());
    EXPECT_FALSE(IsWindow(hwnd));
}

// On a platform that shows nothing, nobody could answer a box: it is answered
// at once with its safe answer and its text goes to standard error.
TEST_F(Dialogs, OffscreenBoxesAnswerThemselvesAndSayWhatTheyWere) {
    // Takes back the setting from SetUp, so that this test meets the platform's normal behaviour.
    setEnv("PELX_MSGBOX_SHOW_OFFSCREEN", "");
    bool shown = false;
    // No dialog is expected here. If one opens anyway, this timer notes it and closes it, so the
    // test fails instead of hanging in a modal loop.
    auto* guard = new QTimer;
    QObject::connect(guard, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown = true;
            d->reject();
        }
    });
    guard->start(5);

    ::testing::internal::CaptureStderr();
    VANTLEMSGREQUEST r{};
    r.cbSize = sizeof r;
    r.dwKind = MB_RETRYCANCEL;
    r.dwStyle = 0xA0020000;
    r.hResModule = module;
    r.text = 8774;
    r.caption = 8762;
    EXPECT_EQ(VantleMessageBoxIndirectEx(&r, "\\pelxsapi\\scanapi", 1), IDCANCEL);

    pelx::testing::MessageRecorder owner("UnshownStatusOwner");
    HWND scanWindow = owner.createWindow();
    const VANTLEMSGREQUEST status = pelx::msg::testing::uploadErrorRequest(module, scanWindow);
    EXPECT_EQ(VantleStatusDialogIndirectEx(&status, "\\pelxsapi\\scanapi", 2), 0u)
        << "no status dialog for nobody: the caller goes on at once";
    const std::string err = ::testing::internal::GetCapturedStderr();
    delete guard;

    EXPECT_FALSE(shown);
    // The text goes out as one line: the line break after "job." in string 8774 has become a
    // space. The caption stands in front and the answer at the end.
    EXPECT_NE(err.find("Scanner: The scanner is busy with another job. Wait until it has "
                       "finished, then choose Retry. [answered Cancel]"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("The scan could not be finished."), std::string::npos) << err;
}

TEST_F(Dialogs, HintRemembersDontShowAgainInTheNamedIni) {
    const auto ini = rootPath() / "PELX_910.INI";
    whenModal([](QDialog* d) {
        keepPicture(d, "didyouknow");
        d->findChild<QCheckBox*>("dontShowAgain")->setChecked(true);
        button(d, "answer2")->click();
    });
    EXPECT_EQ(DidYouKnowDialog(module, 4978, 0, 2, "EmailClientConfigured", ini.c_str()), IDCANCEL);
    // The tick is stored as 1 under the hint's key although the hint was left with Cancel; the
    // choice does not depend on the button.
    EXPECT_EQ(GetPrivateProfileInt("DidYouKnow", "EmailClientConfigured", 0, ini.c_str()), 1u);

    bool shown = false;
    auto* guard = new QTimer;
    QObject::connect(guard, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown = true;
            d->reject();
        }
    });
    guard->start(5);
    // The stored 1 keeps the hint from opening, and the caller gets IDCANCEL as if it had been
    // closed.
    EXPECT_EQ(DidYouKnowDialog(module, 4978, 0, 2, "EmailClientConfigured", ini.c_str()), IDCANCEL);
    // Has to go before the next hint, which is meant to open: the guard would reject it before
    // answer1 could be clicked.
    delete guard;
    EXPECT_FALSE(shown);

    // With no ini named, the 1 stored in PELX_910.INI does not count, so the same key shows its
    // hint again.
    whenModal([](QDialog* d) { button(d, "answer1")->click(); });
    EXPECT_EQ(DidYouKnowDialog(module, 4978, 0, 2, "EmailClientConfigured", nullptr), IDOK)
        << "the user profile keeps its own choice";
}

}  // namespace
