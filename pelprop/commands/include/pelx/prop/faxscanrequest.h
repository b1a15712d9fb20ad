#pragma once
// The fax scan of the feeder that the device library runs for this library,
// and the viewer's arguments when it is done.

#include <optional>
#include <string>
#include <vector>

#include "pelvdi03.h"

namespace pelx::prop {

inline constexpr const char* kFinishExport = "_PROP_FinishFaxScan@20";

// The 658-byte request: the caller's text as the device library's text
// token (never an address), this module's path, the export to call when the
// scan is done and the fax file to write. Empty when a path does not fit.
std::optional<VDIFAXSCANREQUEST> makeFaxScanRequest(const char* text, const std::string& module,
                                                    const std::string& faxFile);

// A new, empty fax file "SFF…" in the temporary folder (made exclusively);
// empty on failure.
std::string newFaxFile();

// The viewer's arguments for the scanned pages: the template (string 3158)
// split into words as a command line, its two "%s" taking the fax file and
// then the caller's text, each as one whole argument. Empty when the
// template has not exactly two "%s" or the result would be longer than a
// command line may be.
std::optional<std::vector<std::string>> finishViewerArguments(const std::string& pattern,
                                                              const std::string& faxFile,
                                                              const std::string& text);

}  // namespace pelx::prop
