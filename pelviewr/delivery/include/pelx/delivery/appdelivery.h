#pragma once
// Getting the page (a bitmap file) into a chosen program: by paste, by a
// dropped file or by starting the program with the file. The clipboard gets
// the page for every delivery, rendered only when a program asks for it.

#include <QPointer>
#include <string>
#include <vector>

#include "pelx/delivery/copytosettings.h"
#include "pelx/delivery/desktopside.h"

namespace pelx::delivery {

class CFileDataSource;

enum DeliveryMethod : int {
    kMethodNone = -1,
    kMethodPaste = 1,
    kMethodDrop = 2,
    kMethodCommandLine = 3
};

enum CapabilityFlag : unsigned {
    kCapPasteItem = 0x01,    // the menu has a usable paste item
    kCapDropFiles = 0x02,    // a window taking dropped files was found
    kCapObjectDrop = 0x04,   // an object drop target was found
    kCapMenu = 0x10,         // the target has a menu
    kCapFromSettings = 0x20  // the method came from the settings
};

inline constexpr const char* kPasteEventName = "PELPasteEvent";
inline constexpr const char* kPasteMessageName = "PELDoPasteMsg";
inline constexpr const char* kEscMessageName = "PELEscMsg";

// The paste item of a menu bar: the first command item whose text, upper
// case, has "CTRL" followed by one character and then "V". found is false
// when there is none; usable when it is neither grayed nor disabled.
struct PasteItem {
    bool found = false;
    bool usable = false;
    int popup = -1;
};
PasteItem findPasteItem(const std::vector<MenuPopup>& menu);
// The automatic choice from the flags.
int methodFromFlags(unsigned flags);

class CAppDelivery {
public:
    CAppDelivery(DesktopSide& desktop, const CopyToSettings& settings);
    // Empties the clipboard when it still holds this delivery's page.
    ~CAppDelivery();

    bool Deliver(Window target, const std::string& file);

    int method() const { return method_; }
    unsigned flags() const { return flags_; }
    bool pasted() const { return pasted_; }
    // What went wrong when a request could not reach the target; empty else.
    const std::string& failure() const { return failure_; }

    // The method for the target (settings, else the automatic choice),
    // recording the flags of this target only.
    int ChooseMethod(Window target);

private:
    bool Paste(Window target);
    bool DropFiles(Window target, const std::string& file);
    bool CommandLine(Window target, const std::string& file);

    DesktopSide& desktop_;
    const CopyToSettings& settings_;
    QPointer<CFileDataSource> data_;
    int method_ = kMethodNone;
    unsigned flags_ = 0;
    Window dropTarget_ = 0;
    bool pasted_ = false;
    std::string failure_;
};

}  // namespace pelx::delivery
