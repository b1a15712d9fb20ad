#pragma once
// Which e-mail client the user has: the desktop's mail hand-off ("MAPI") or
// an America Online client, by the product's rules.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "pelx/fileservices.h"

#include "pelx/wintypes.h"

constexpr int EMAIL_CLIENT_NONE = 0;
constexpr int EMAIL_CLIENT_MAPI = 1;
constexpr int EMAIL_CLIENT_AOL30 = 2;
constexpr int EMAIL_CLIENT_AOL40 = 3;
constexpr int EMAIL_CLIENT_AOL50 = 4;
constexpr int EMAIL_CLIENT_AOL60 = 5;

namespace pelx::utils {

struct EmailFacts {
    bool mapiAvailable = false;
    std::array<bool, 4> aolInstalled{};  // versions 3.0, 4.0, 5.0, 6.0
    bool aolEnabled = true;
    // "ScanToEmail" "Client" of the device ini (-1 when the key is missing);
    // empty when there is no device ini file.
    std::optional<LONG> deviceClient;
};

// The client the rules choose from the facts.
int chooseEmailClient(const EmailFacts& facts);

// The facts of this user and installation.
EmailFacts currentEmailFacts();

// The full path of a program found on $PATH; empty when none.
using pelx::findOnPath;

// The mail hand-off program the e-mail client means on this desktop.
inline constexpr const char* kMailHandOffProgram = "xdg-email";
// Where an installed America Online client records itself.
inline constexpr const char* kAolKeyPath = "SOFTWARE\\America Online\\AOL\\CurrentVersion";

}  // namespace pelx::utils

// 0 none, 1 MAPI, 2-5 America Online 3.0-6.0.
int GetEmailClient();
// Copies the AOL program directory ("AppPath"); *size is the buffer's size on
// entry and the bytes read on return. Nonzero when it was read.
BOOL GetAolAppPath(char* buffer, DWORD* size);
// 1 when the user profile's "MAIL" section has a nonzero "MAPI" and the mail
// hand-off program is on the search path.
int IsMapiAvailable();
// 1 when that AOL version (3, 4, 5 or 6) is installed.
int IsAolVersionInstalled(int version);
int IsAolInstalled();
// Nonzero when the product ini's "EmailScan" "AolEnable" is not 0 (a missing
// key counts as enabled); 0 when the product ini is not known.
int IsAolEnabled();
