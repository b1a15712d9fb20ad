/*
 * Turns a fax scan request into an upload session that writes the feeder's pages to a file, and
 * reports the end to the requester's callback. The request is checked and copied first, then a job
 * is entered in the device's fax queue, and only then is the session triggered. The rest happens
 * in the session's end handler, which records the result, calls the export and drops the session.
 * The job's id links the handler to its queue entry.
 */
#include "faxscan.h"

#include <dlfcn.h>

#include <filesystem>
#include <regex>

#include "clients.h"
#include "device.h"
#include "internal.h"
#include "pelx/module.h"
#include "sessions.h"
#include "uploadsession.h"

namespace fs = std::filesystem;

namespace pelx::vdi {
namespace {

// Copies of the request's texts, held by the end handler because the request may be gone by the
// time the scan ends.
struct Done {
    std::string module;
    std::string exportName;
    std::string text;
    std::string file;
};

// "_Name@20" is how the export was decorated where it came from; here it may
// also be exported plainly.
void callDone(const Done& d, LONG status, DWORD pages) {
    if (d.module.empty() || d.exportName.empty())
        return;
    // Only a module this process has loaded itself is called back: a request
    // never makes the library load code it names.
    void* loaded = dlopen(d.module.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!loaded) {
        qCWarning(lcVdi) << "fax scan: module not loaded here, not called:" << d.module.c_str();
        return;
    }
    // A successful RTLD_NOLOAD probe also adds a reference to the module, and this gives it back.
    dlclose(loaded);
    std::string error;
    auto module = Module::load(d.module, &error);
    if (!module) {
        qCWarning(lcVdi) << "fax scan: cannot load" << error.c_str();
        return;
    }
    auto fn = module->function<VDIFAXSCANDONEPROC>(d.exportName.c_str());
    std::smatch m;
    static const std::regex decorated("_?([A-Za-z_][A-Za-z0-9_]*)@[0-9]+");
    // Tried only when the name as given is not found. "_ScanDone@20" gives "ScanDone"; the whole
    // name has to fit the pattern.
    if (!fn && std::regex_match(d.exportName, m, decorated))
        fn = module->function<VDIFAXSCANDONEPROC>(m[1].str().c_str());
    if (!fn) {
        qCWarning(lcVdi) << "fax scan: no export" << d.exportName.c_str() << "in"
                         << d.module.c_str();
        return;
    }
    fn(d.text.c_str(), status, pages, d.file.c_str(), 0);
}

// Finds the job by id under the state's lock. A job that is no longer in the queue is passed over
// without an error.
void recordJob(const Device& device, int64_t id, const char* state, int pages, LONG status) {
    device.store().update([&](DeviceState& s) {
        for (auto& j : s.faxQueue)
            if (j.id == id) {
                j.state = state;
                j.pages = pages;
                j.status = status;
            }
        // The queue keeps the last jobs only.
        while (s.faxQueue.size() > 20)
            s.faxQueue.erase(s.faxQueue.begin());
        return true;
    });
}

}  // namespace

LONG queueFaxScan(const VDIFAXSCANREQUEST& r) {
    Done done;
    if (!fieldText(r.szModule, sizeof r.szModule, &done.module) ||
        !fieldText(r.szExport, sizeof r.szExport, &done.exportName) ||
        !fieldText(r.szFile, sizeof r.szFile, &done.file))
        return VDI_E_PATH_TOO_LONG;
    // A relative path would depend on the current folder of the process, so it is refused.
    if (done.file.empty() || !fs::path(done.file).is_absolute())
        return VDI_E_INVALID_ARGUMENT;
    done.text = textOfToken(r.dwText);

    LONG status = VDI_OK;
    auto device = Device::open(0, &status);
    if (!device)
        return status;
    ScanSettings settings;
    // Values outside the accepted ones are replaced by a default, not clamped: a resolution of 600
    // becomes 200, not 300, and 16 bits per pixel becomes 1.
    settings.bitsPerPixel = r.wBitsPerPixel == 8 || r.wBitsPerPixel == 24 ? r.wBitsPerPixel : 1;
    settings.resolution = r.wResolution >= 50 && r.wResolution <= 300 ? r.wResolution : 200;
    settings.contrast = r.wContrast <= 100 ? r.wContrast : 50;
    PageFileSpec spec{done.file, 500, r.wFormat ? r.wFormat : WORD(VDI_FORMAT_DCX), 0};

    auto session =
        std::make_shared<UploadSession>(nextSessionHandle(), 0, device, 0, 0, UDM_WRITE_FILE);
    if (LONG e = session->setScanSettings(settings); e < 0)
        return e;
    if (LONG e = session->setPageFile(spec); e < 0)
        return e;

    int64_t jobId = 0;
    if (LONG e = device->store().update([&](DeviceState& s) {
            // The id is taken inside the locked update, so two programs queueing at once cannot
            // get the same one.
            jobId = s.nextJob++;
            s.faxQueue.push_back(FaxJob{jobId, done.file, "scanning", 0, 0, nowMs()});
            return true;
        });
        e < 0)
        return e;
    const DWORD handle = session->handle();
    // The handler is stored in the session, so a strong pointer in it would make the session keep
    // itself alive.
    std::weak_ptr<UploadSession> weak = session;
    session->onEnd([done, device, jobId, handle, weak](LONG end) {
        const auto s = weak.lock();
        const int pages = s ? s->pagesWritten() : 0;
        // A short page still counts as done, though the callback and the job receive the status
        // itself.
        const bool ok = end >= 0 || end == VDI_E_SHORT_PAGE;
        recordJob(*device, jobId, ok ? "done" : "failed", pages, end);
        callDone(done, end, static_cast<DWORD>(pages));
        dropSession(handle);
    });
    addSession(session);
    if (LONG e = session->trigger(); e < 0) {
        // The scan never started, so the session is removed and the job closed as failed here; the
        // caller learns of it from the return value.
        dropSession(handle);
        recordJob(*device, jobId, "failed", 0, e);
        return e;
    }
    return 1;
}

}  // namespace pelx::vdi
