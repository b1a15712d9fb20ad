#pragma once
// Fixture of the dialog tests: a clean window layer, a scan window that
// records what it is told, and helpers to find and work the controls.

#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pelsif03.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/testing/messagerecorder.h"

namespace pelx::sif::testing {

using Told = pelx::testing::RecordedMessage;

class DialogTest : public pelx::testing::IsolatedTest {
protected:
    static constexpr UINT kClosed = 0x40B;

    void SetUp() override;
    void TearDown() override;

    HWND scanWindow() const { return scanWindow_; }
    const std::vector<Told>& told() const;
    // Pumps messages until the scan window was told something (false after 10 s).
    bool waitTold(size_t count = 1);
    // The dialog widget behind a window from the Display calls.
    static QWidget* dialogOf(HWND hwnd);
    static void pumpEvents();

    ScanUISettings initial{};

private:
    std::unique_ptr<pelx::testing::MessageRecorder> recorder_;
    HWND scanWindow_ = 0;
};

template <class T>
T* child(QWidget* w, const char* name) {
    return w ? w->findChild<T*>(name) : nullptr;
}

// Runs `act` on the application's next modal dialog, from inside its loop.
void whenModal(std::function<void(QWidget*)> act);

// Saves a picture of `w` under $PELX_SCREENSHOT_DIR when that is set.
void keepPicture(QWidget* w, const QString& name);

}  // namespace pelx::sif::testing
