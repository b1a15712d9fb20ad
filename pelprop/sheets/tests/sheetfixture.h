#pragma once
// Sheets against the simulated device: a private session and data root,
// boxes answered from a script, and two test pages that between them hold
// every value type.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pelx/sheets/deviceobjects.h"
#include "pelx/sheets/pagemodel.h"
#include "pelx/testing/isolatedtest.h"

namespace pelx::sheets::testing {

// Controls of the test pages.
constexpr int IDC_KEY_SOUND = 1001, IDC_VOLUME = 1002, IDC_HEADER = 1003, IDC_RESOLUTION = 1004,
              IDC_RING_PATTERN = 1005, IDC_BUSY = 1006, IDC_FORWARD = 1007, IDC_INI_DELAY = 1008;
// Names of the objects in the read-error box.
constexpr UINT IDS_NAME_VOLUME = 5001;

std::vector<Binding> firstPageTable();   // enumeration, integer, text
std::vector<Binding> secondPageTable();  // byte string, collection, 4-byte value, text, ini key

class SheetTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A device client of this process, with device-object access.
    DWORD client();
    // Sets an object from this process (not through the sheet).
    void setObject(WORD object, WORD type, const DoxValue& v);
    DoxValue objectValue(WORD object, WORD type);
    // Sets an object from another program.
    void setObjectElsewhere(WORD object, WORD type, const std::string& value);

    // The answers of the message boxes, one rule a line.
    void answerBoxes(const std::string& script);
    // One line per box shown.
    std::vector<std::string> boxes() const;

    bool pumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(20));

private:
    std::vector<DWORD> clients_;
    DWORD own_ = 0;
};

}  // namespace pelx::sheets::testing
