#pragma once
// Pieces the engine paths share.

#include <filesystem>
#include <optional>
#include <string>

#include "pelx/ocr/ocrhandoff.h"
#include "pelx/ocr/ocrtables.h"
#include "pelx/resid/pelsci03.h"

namespace pelx::ocr::detail {

// String numbers of the scan library's resource module.
namespace text = pelx::resid::pelsci03;
constexpr DWORD kStyleOcrFailed = 0xC1022766;
constexpr DWORD kStyleOpenFailed = 0xA1022764;

// The product ini of a device client; empty when unknown.
std::optional<std::string> productIni(DWORD deviceClient);

// The OCR text format of the product ini: "OCR" "Text Format", else the
// "oplimit.ini" default, else "28"; a missing value is written back.
std::string resolveTextFormat(const std::string& productIni);

// A value of the product's environment key, macros expanded; empty when
// missing.
std::string environmentValue(const char* name);

// The request through the device-interface library, or its stand-in.
LONG commandRequest(const CommandRequestRecord& request);

// A box of the scan library (source "\pelxsapi\scanapi"); `text` and
// `caption` are string numbers or VantleMsgText tokens.
int showBox(HWND owner, DWORD deviceId, HINSTANCE module, DWORD text, DWORD caption, DWORD style,
            int line);

// The Chinese engine's installation folder (registry "Path"), empty when not
// installed.
std::string wintoneFolder();

// The engine paths: 0, or -21 (the caller shows the box).
SHORT runReadiris(const ScanClientView& client, HWND owner, const OcrOptions& options,
                  std::string* outputPath);
SHORT runWintone(const ScanClientView& client, const OcrOptions& options, std::string* outputPath);
SHORT runArmi(const ScanClientView& client, const OcrOptions& options, std::string* outputPath);

// Opens a finished document with the shell verb "open".
void openDocument(const std::filesystem::path& document);

}  // namespace pelx::ocr::detail
