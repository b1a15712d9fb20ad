#pragma once
// The fixed rules of the OCR hand-off: language numbers, word-processor
// choices, output names, the recognition server's command script and the
// request that opens the finished document.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pelx/wintypes.h"

namespace pelx::ocr {

enum class Engine { Readiris, Wintone, Armi };

// Registry and profile places of the engines.
inline constexpr const char* kReadirisAppPathKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Readiris.exe";
inline constexpr const char* kWintoneKey = "SOFTWARE\\Tsinghua Wintone\\TH-OCR\\7.50";
inline constexpr const char* kWintoneLibrary = "libtw_ocr32.so";  // in the key's "Path"
inline constexpr const char* kArmiSection = "armi";               // of win.ini
inline constexpr const char* kArmiDirKey = "ARMIDIR";
inline constexpr const char* kArmiProgram = "img2txt.exe";  // or "img2txt"
inline constexpr const char* kArmiAtomOn = "ARMI_HSREAD_ON";
inline constexpr const char* kArmiAtomSuccess = "ARMI_HSREAD_SUCCESS";
inline constexpr const char* kArmiAtomFail = "ARMI_HSREAD_FAIL";

// Text formats and their word-processor names.
inline constexpr const char* kFormatRtf = "28";
inline constexpr const char* kFormatText = "27";
inline constexpr const char* kFormatHtml = "35";
inline constexpr const char* kWordName = "Word for Windows 6.0,7.0";
inline constexpr const char* kWordProName = "Lotus WordPro (Win95 and 3.x)";
inline constexpr const char* kWordPerfectName = "WordPerfect for Windows 7.0";

// The OCR language number of an installation language ("enu", "DEU" ...;
// case is ignored); "1" for any language not in the table.
std::string languageNumberFor(std::string_view languageValue);

// "28" -> 0, "27" -> 1, "35" -> 2, anything else 3.
SHORT wordProcessorChoice(std::string_view textFormat);
// 0 -> "28", 2 -> "35", anything else "27".
std::string textFormatForChoice(int choice);

// Extension (without the dot) of the document an engine makes.
std::string outputExtension(Engine engine, std::string_view textFormat);

// "ocr" N "." extension in `directory` for the smallest N from 1 to 999 whose
// file can be created new (the probe file is removed at once); empty when
// every name is taken or the directory cannot be written.
std::optional<std::filesystem::path> makeOutputName(const std::filesystem::path& directory,
                                                    std::string_view extension);

// The pages of a scan: the page files the client's scan wrote; when it knows
// none, the record's current page file alone. Never a file found by number.
std::vector<std::filesystem::path> scanPages(const std::vector<std::string>& pageFiles,
                                             const std::string& imageFilePath);

// False for text that would change a command of the script: ")" or "]",
// line breaks and other control characters.
bool safeForCommand(std::string_view text);

// The commands, one execute each, that recognise `pages` into `output`.
std::vector<std::string> readirisCommands(const std::vector<std::filesystem::path>& pages,
                                          const std::string& languageNumber,
                                          const std::string& textFormat,
                                          const std::filesystem::path& output);

// The device-interface library's command request of type 2: start a program
// or open a document, and answer a window with the launch result.
#pragma pack(push, 1)
struct CommandRequestRecord {
    char verb[50];         //   0
    char file[280];        //  50 program or document file name
    char parameters[280];  // 330
    char directory[280];   // 610 working directory
    WORD value1;           // 890 1
    WORD value2;           // 892 1
    WORD value3;           // 894 30
    DWORD answerWindow;    // 896
    DWORD answerMessage;   // 900 lParam of the answer: the launch result (>= 32 started)
};
#pragma pack(pop)
static_assert(sizeof(CommandRequestRecord) == 904);
static_assert(offsetof(CommandRequestRecord, file) == 50);
static_assert(offsetof(CommandRequestRecord, parameters) == 330);
static_assert(offsetof(CommandRequestRecord, directory) == 610);
static_assert(offsetof(CommandRequestRecord, value1) == 890);
static_assert(offsetof(CommandRequestRecord, answerWindow) == 896);
static_assert(offsetof(CommandRequestRecord, answerMessage) == 900);
inline constexpr DWORD kRequestRunProgram = 2;
inline constexpr UINT kScanResultMessage = 0x40F;  // WM_SCAN_RESULT of the scan window

// The request that opens `document` (verb "open", its name and directory);
// empty when a part does not fit its field.
std::optional<CommandRequestRecord> openRequest(const std::filesystem::path& document,
                                                HWND answerWindow);

}  // namespace pelx::ocr
