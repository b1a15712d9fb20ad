#pragma once
// The end of a fax preview: the fax control library (module key "FaxCtrl")
// hears the job number, the page count and the path of the result.

#include <string>

#include "pelx/resmodule.h"

namespace pelx::viewer {

inline constexpr const char* kFaxCtrlModuleKey = "FaxCtrl";
inline constexpr const char* kFaxPreviewDoneExport = "MVFCFaxPreviewDone";

// false when the library or its export is missing (nothing is called).
bool notifyFaxPreviewDone(HINSTANCE configModule, unsigned long job, unsigned long pages,
                          const std::string& resultPath);

}  // namespace pelx::viewer
