#pragma once
// Each test gets its own session directory and a clean window layer.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "pelx/testing/isolatedtest.h"
#include "pelx/win/pump.h"
#include "pelx/win/winapi.h"

namespace pelx::win::testing {

class WinTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        resetSession();
    }
    void TearDown() override {
        resetSession();
        IsolatedTest::TearDown();
    }

    // Pumps until `done`, failing the test (not hanging it) after 20 s.
    static bool pumpFor(const std::function<bool()>& done,
                        std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return pumpUntil(done, limit) == PumpResult::Done;
    }
};

// A window class whose procedure forwards to a std::function kept in the
// window's user data, so that each test writes its procedure inline.
using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
HWND makeWindow(const char* className, const char* title, Handler* handler, DWORD style = 0,
                HWND parent = 0, void* param = nullptr);

}  // namespace pelx::win::testing
