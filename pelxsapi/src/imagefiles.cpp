// Page file names, formats and deletion.

#include "imagefiles.h"

#include <cstring>
#include <system_error>

#include "clientstate.h"
#include "logging.h"
#include "pelx/config/prodconfig.h"
#include "pelx/config/regconfig.h"
#include "pelx/fileservices.h"

namespace pelx::scan {

std::string imageDirectory() {
    char buf[4096];
    if (GetRegStringExpanded(REGSEC_ENV, 0, "ImageDir", buf, sizeof buf, INI_FLAGS_EXPANDED) <= 0)
        return {};
    buf[sizeof buf - 1] = '\0';
    const std::size_t len = std::strlen(buf);
    // The field must also hold the terminating zero, so a length equal to kPathChars is already
    // too long. A cut path would name another directory.
    if (len >= kPathChars) {
        qCWarning(lcScan) << "ImageDir does not fit its field:" << len << "characters";
        return {};
    }
    return std::string(buf, len);
}

std::optional<std::string> findFreeImageName(const std::string& dir, const std::string& extension,
                                             int* number) {
    // With pelx1.tif and pelx2.tif present, the first two probes answer AlreadyExists, the third
    // succeeds, and the result is pelx3.tif with *number = 3.
    for (int n = 1; n <= 999; ++n) {
        const std::string path = joinPath(dir, "pelx" + std::to_string(n) + "." + extension);
        if (path.size() >= kPathChars) {
            qCWarning(lcScan) << "page file path does not fit its field:" << path.c_str();
            return std::nullopt;
        }
        const CreateResult made = createNewFile(path);
        if (made == CreateResult::AlreadyExists)
            continue;
        // Only a taken name moves on to the next number; any other failure ends the search.
        if (made == CreateResult::Failed)
            return std::nullopt;
        // The error code overload keeps a failed removal from throwing; the name is returned
        // either way.
        std::error_code ec;
        std::filesystem::remove(path, ec);
        if (number)
            *number = n;
        return path;
    }
    return std::nullopt;
}

void deleteClientImageFiles(HSCANCLIENT client, ScanClientRecord& record) {
    std::error_code ec;
    LocalClientState* local = findLocalState(client);
    // The recorded list wins because a scan may have written several pages, while the record holds
    // a single path.
    if (local && !local->writtenFiles.empty()) {
        for (const std::string& path : local->writtenFiles)
            std::filesystem::remove(path, ec);
        // Emptied so that a second call cannot delete a file that has since been created under the
        // same name.
        local->writtenFiles.clear();
    } else if (record.imageFilePath[0]) {
        std::filesystem::remove(fieldText(record.imageFilePath), ec);
    }
    // The name is free again: another client may take it next.
    copyField(record.imageFilePath, std::string());
}

}  // namespace pelx::scan
