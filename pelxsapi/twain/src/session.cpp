// Opening and closing the source, enabling and disabling it, and the
// notifications to the application.

#include <cstring>

#include "../../src/activity.h"
#include "../../src/clientlist.h"
#include "../../src/clientstate.h"
#include "../../src/library.h"
#include "../../src/notify.h"
#include "appoptions.h"
#include "datasource.h"
#include "dsmlink.h"
#include "ownapplication.h"
#include "pelelo03.h"
#include "pelx/optiondialog.h"
#include "pelx/win/pump.h"

namespace pelx::twain {
namespace {

// Takes an application's session through its states: openSource builds the record in state 4,
// enable moves it to 5, notifyApplication to 6 when a transfer is ready, disable returns it to 4,
// and closeSource takes it apart from 4. onUiClosed turns the outcome of the dialog, or of an
// enable without one, into the message for the application. The shared record is reached through
// TwainLock in short scopes; what is needed later is copied out, so that dialogs and the
// application's callback run without it.
OpenFault gOpenFault = OpenFault::None;

// A missing object or a failed read counts as 0, so enable() takes a scan as requested by the
// device only on a value of 1.
LONG readCreateSession(DWORD object) {
    WORD type = 0;
    LONG value = 0;
    if (!object || ObjGetValue(object, &type, &value, sizeof value) < 0)
        return 0;
    return value;
}

// The field is cleared too, so a second call does nothing: closeSource calls this again after
// enable() has already used up a device request.
void endCreateSession(TwainClientRecord& r) {
    if (r.createSessionObject)
        ObjUnregisterObject(r.createSessionObject);
    r.createSessionObject = 0;
}

// Everything MSG_OPENDS made, in reverse order; each step only when taken.
struct OpenSteps {
    HTWAINCLIENT block = 0;
    bool listed = false;
    DWORD createSession = 0;
    HWND window = 0;
    HSCANCLIENT scanClient = 0;

    TW_UINT16 undo(TW_UINT16 code) {
        if (scanClient)
            ScnUnregisterClient(scanClient);
        if (window && IsWindow(window))
            DestroyWindow(window);
        if (createSession)
            ObjUnregisterObject(createSession);
        if (listed)
            scan::removeClient(scan::sharedArea(), scan::twainClientList(), block);
        if (block) {
            memFreeBlock(scan::sharedArea(), block);
            dropLocalTwain(block);
        }
        // The block is freed by now or was never made, so the code is reported for client 0.
        return fail(0, code);
    }
};

// Runs on a record openSource has just zeroed: what neither this nor setCapabilityDefaults sets
// starts as 0.
void setOpenDefaults(TwainClientRecord& r) {
    r.state = 4;
    r.conditionCode = TWCC_SUCCESS;
    r.mayNotify = 1;
    r.sessionMode = 1;
    r.physicalHeight = r.physicalWidth = -1;
    r.memMinSize = r.memPreferredSize = kDefaultMemSize;
    setCapabilityDefaults(r);
}

// Needs r.scanClient, so openSource calls it after storing the registration. Without an ini file
// name the values of setOpenDefaults stay.
void applyOptions(TwainClientRecord& r) {
    char ini[kTwainPathChars] = {};
    if (ScnGetProdIniFileName(r.scanClient, ini, sizeof ini) != SCN_OK || !ini[0])
        return;
    const AppOptions o = readAppOptions(ini, optionsSection(r.appIdentity.ProductName));
    r.allowDisable = o.allowDisable;
    r.modalUI = o.modalUI;
    r.allow5InPxfer = o.allow5InPxfer;
    r.invertGrayscale = o.invertGrayscale;
    r.physicalHeight = o.physicalHeight;
    r.physicalWidth = o.physicalWidth;
}

// Scan parameters from the negotiated values, or the device's own request.
ScnParameters parametersWithoutDialog(const TwainClientRecord& r, bool fromDevice) {
    ScnParameters p{};
    if (fromDevice) {
        p.XResolution = p.YResolution = 150;
        p.BitsPerPixel = 24;
        p.DataType = 6;
        p.Compression = 1;
        p.Contrast = 50;
    } else {
        // The whole part of the fixed-point resolution is taken for both axes: 300.5 scans at 300.
        p.XResolution = p.YResolution = r.resolution.Whole;
        // A pixel type other than TWPT_BW and TWPT_GRAY is scanned with 24 bits. TWPT_GRAY gives 8
        // bits but shares DataType 6 and Compression 4 with colour.
        p.BitsPerPixel = r.pixelType == TWPT_BW ? 1 : r.pixelType == TWPT_GRAY ? 8 : 24;
        p.DataType = r.pixelType == TWPT_BW ? 5 : 6;
        p.Compression = r.pixelType == TWPT_BW ? 0 : 4;
        p.Contrast = r.contrast;
    }
    p.Scale = 100;
    // No automatic crop: it asks the user with a box, and an application
    // that wanted no user interface (a console host has none) gets none.
    p.CropMode = 2;
    p.ScanMode = 2;
    return p;
}

// There are three ways on from state 4. Without a dialog the parameters are set and the transfer
// is announced before this returns. A modal dialog runs to its end in here and its answer is
// handled at once. A modeless one is opened and left standing, with the session in state 5.
TW_UINT16 enable(HTWAINCLIENT client, TW_USERINTERFACE* ui) {
    HSCANCLIENT scanClient = 0;
    bool showDialog = false;
    bool modal = false;
    HWND parent = 0;
    HWND hidden = 0;
    {
        TwainLock r(client);
        if (!r)
            return fail(client, TWCC_OPERATIONERROR);
        if (r->state != 4)
            return fail(client, TWCC_SEQERROR);
        if (!ui)
            return fail(client, TWCC_BADVALUE);
        // A parent of this session's window layer, else none.
        const auto p = reinterpret_cast<uintptr_t>(ui->hParent);
        // The range is checked before the cast: a larger value would be cut and might then match
        // an unrelated window.
        r->parentWindow =
            p <= 0xffffffffu && IsWindow(static_cast<HWND>(p)) ? static_cast<HWND>(p) : 0;
        parent = r->parentWindow;
        scanClient = r->scanClient;
        hidden = r->hiddenWindow;
        const bool fromDevice = readCreateSession(r->createSessionObject) == 1;
        showDialog = ui->ShowUI && !fromDevice;
        // Without a loop of the host's own nothing would run a modeless dialog.
        modal = ui->ModalUI || r->modalUI || !hostRunsQtLoop();
        if (!showDialog) {
            const ScnParameters p = parametersWithoutDialog(*r, fromDevice);
            if (fromDevice) {
                // The device's request is used up here. With the object gone readCreateSession
                // gives 0, so the next enable in this session follows the application's own ShowUI
                // and negotiated values.
                ObjSetValueInt(r->createSessionObject, 0, 0);
                endCreateSession(*r);
            } else {
                // With uiShown at 0, MSG_ENDXFER may go on to further pages; sessionMode is what
                // acquire() passes on as the indicators argument.
                r->uiShown = 0;
                r->sessionMode = 0;
            }
            if (ScnSetParameter(scanClient, &p) != SCN_OK)
                r->conditionCode = TWCC_OPERATIONERROR;  // the scan still goes on
            // Set before onUiClosed runs below, since that moves the record on to 6; the other
            // order would throw the state back.
            r->state = 5;
        }
    }
    if (!showDialog) {
        // No loop of the application's delivers this: it is handled now.
        onUiClosed(client, 1);
        return TWRC_SUCCESS;
    }
    if (modal) {
        if (!ensureGuiApplication())
            return fail(client, TWCC_LOWMEMORY);
        {
            TwainLock r(client);
            if (r) {
                r->state = 5;
                r->uiShown = 1;
                r->sessionMode = 1;
            }
        }
        const int answer =
            runScriptedModal([&] { return scan::runModalTwainDialog(scanClient, parent); });
        // These two answers mean that no dialog ran, so state 5 is taken back and the application
        // may enable again. Other answers go to onUiClosed, which acts on 1 and 2.
        if (answer == SIF_MODAL_FAILED || answer == 3) {
            if (TwainLock r(client); r)
                r->state = 4;
            return fail(client, TWCC_LOWMEMORY);
        }
        // Reports the kind of dialog really used, since an option or a host without a Qt loop can
        // turn a modeless request into a modal one. Written before onUiClosed, which may call the
        // application.
        ui->ModalUI = TRUE;
        onUiClosed(client, static_cast<WPARAM>(answer));
        return TWRC_SUCCESS;
    }
    // The record still says state 4 here, so a dialog that cannot be opened needs nothing undone.
    const HWND dialog = scan::openModelessTwainDialog(scanClient, parent, hidden);
    if (!dialog)
        return fail(client, TWCC_LOWMEMORY);
    TwainLock r(client);
    if (!r)
        return fail(client, TWCC_OPERATIONERROR);
    ui->ModalUI = FALSE;
    r->modelessUI = dialog;
    r->state = 5;
    r->uiShown = 1;
    r->sessionMode = 1;
    return TWRC_SUCCESS;
}

// Outside state 5 this needs the allowDisable option. The record goes back to 4 with its page
// dropped, notification allowed and the default buffer sizes. The dialog's handle is taken out of
// the record under the lock, and the dialog is closed after the lock is let go.
TW_UINT16 disable(HTWAINCLIENT client) {
    HSCANCLIENT scanClient = 0;
    HWND modeless = 0;
    {
        TwainLock r(client);
        if (!r)
            return fail(client, TWCC_OPERATIONERROR);
        if (r->state != 5 && !r->allowDisable)
            return fail(client, TWCC_SEQERROR);
        scanClient = r->scanClient;
        modeless = r->modelessUI;
        r->modelessUI = 0;
        r->state = 4;
        releasePage(client, *r);
        r->mayNotify = 1;
        r->memMinSize = r->memPreferredSize = kDefaultMemSize;
    }
    if (modeless)
        ScnCloseUserInfc(scanClient);
    return TWRC_SUCCESS;
}

}  // namespace

// Arms a failure for the next openSource that gets past attach().
void setOpenFault(OpenFault fault) {
    gOpenFault = fault;
}

// An application is known by its origin identity, and a second open for the same one is a sequence
// error. Each thing made is noted in steps as soon as it exists, so that a failure further on
// takes back just what was made.
TW_UINT16 openSource(const TW_IDENTITY* origin, TW_IDENTITY* source) {
    if (!origin || !source)
        return fail(0, TWCC_BADVALUE);
    if (findTwainClient(origin))
        return fail(findTwainClient(origin), TWCC_SEQERROR);
    if (!scan::attach())
        return fail(0, TWCC_BUMMER);
    // Taken and cleared together, so one armed fault affects one open.
    const OpenFault fault = gOpenFault;
    gOpenFault = OpenFault::None;
    OpenSteps steps;
    const HSHAREDAREA area = scan::sharedArea();
    steps.block = memAllocBlock(area, sizeof(TwainClientRecord));
    if (!steps.block)
        return steps.undo(TWCC_MAXCONNECTIONS);
    steps.listed = scan::addClient(area, scan::twainClientList(), steps.block, "twainclient");
    if (!steps.listed)
        return steps.undo(TWCC_MAXCONNECTIONS);
    {
        TwainLock r(fault == OpenFault::RecordLock ? 0 : steps.block);
        if (!r)
            return steps.undo(TWCC_MAXCONNECTIONS);
        std::memset(&*r, 0, sizeof(TwainClientRecord));
        r->appIdentity = *origin;
        r->srcIdentity = *source;
        setOpenDefaults(*r);
    }
    steps.scanClient = ScnRegisterClient("TwainSession", 0, 0, -1);
    if (steps.scanClient) {
        steps.createSession = ObjRegisterObject("CreateSession", ScnGetDeviceID(steps.scanClient));
        steps.window = fault == OpenFault::AfterRegistered ? 0 : createTwainWindow(steps.block);
    }
    // steps.createSession is not required: with 0 there readCreateSession answers 0, and the
    // session works without requests from the device.
    if (!steps.scanClient || !steps.window)
        return steps.undo(TWCC_MAXCONNECTIONS);
    {
        TwainLock r(steps.block);
        if (!r)
            return steps.undo(TWCC_MAXCONNECTIONS);
        r->scanClient = steps.scanClient;
        r->hiddenWindow = steps.window;
        r->createSessionObject = steps.createSession;
        applyOptions(*r);
    }
    scan::markUIActive(steps.scanClient);
    return TWRC_SUCCESS;
}

// Works from state 4, so an enabled source has to be disabled first. The handles are copied out
// before the lock is let go, because the record that holds them is freed below.
TW_UINT16 closeSource(HTWAINCLIENT client) {
    HSCANCLIENT scanClient = 0;
    HWND window = 0;
    HWND modeless = 0;
    {
        TwainLock r(client);
        if (!r)
            return fail(client, TWCC_OPERATIONERROR);
        if (r->state != 4)
            return fail(client, TWCC_SEQERROR);
        releasePage(client, *r);
        endCreateSession(*r);
        scanClient = r->scanClient;
        window = r->hiddenWindow;
        modeless = r->modelessUI;
    }
    if (modeless)
        ScnCloseUserInfc(scanClient);
    scan::markUIInactive(scanClient);
    if (window && IsWindow(window))
        DestroyWindow(window);
    ScnUnregisterClient(scanClient);
    // The client leaves the list before its block is freed, so the list does not name a freed
    // block. dropLocalTwain then forgets this process's own part, such as the memory image.
    scan::removeClient(scan::sharedArea(), scan::twainClientList(), client);
    memFreeBlock(scan::sharedArea(), client);
    dropLocalTwain(client);
    // The entry points belong to the manager's session: a later session may
    // be another manager's (and an older one hands none).
    if (twainClientCount() == 0)
        clearEntryPoints();
    return TWRC_SUCCESS;
}

TW_UINT16 userInterface(HTWAINCLIENT client, TW_UINT16 msg, TW_USERINTERFACE* ui) {
    if (msg == MSG_ENABLEDS)
        return enable(client, ui);
    if (msg == MSG_DISABLEDS)
        return disable(client);
    return fail(client, TWCC_BADPROTOCOL);
}

// The state becomes 6 before the call, so that triplets sent from inside the callback already find
// it. Both identities are copied because the record is no longer held when they are passed on.
// Without an entry point nothing is sent.
void notifyApplication(HTWAINCLIENT client, TW_UINT16 msg) {
    TW_IDENTITY source{};
    TW_IDENTITY application{};
    {
        TwainLock r(client);
        if (!r)
            return;
        if (msg == MSG_XFERREADY) {
            r->state = 6;
            if (r->uiShown && r->modelessUI)
                ShowWindow(r->modelessUI, SW_HIDE);
        }
        source = r->srcIdentity;
        application = r->appIdentity;
    }
    // Called without the record held: the application may answer with
    // triplets from inside its callback.
    if (const DSMENTRYPROC dsm = dsmEntry())
        dsm(&source, &application, DG_CONTROL, DAT_NULL, msg, nullptr);
}

// Code 1 asks for a transfer and leads to MSG_XFERREADY, code 2 asks the application to close the
// source, and other codes do nothing. pendingXfers sets mayNotify to 0 while a run goes on to its
// next page, which keeps code 1 from announcing a transfer then.
void onUiClosed(HTWAINCLIENT client, WPARAM code) {
    if (code == 1) {
        bool notify = false;
        {
            TwainLock r(client);
            if (!r) {
                notifyApplication(client, MSG_CLOSEDSREQ);
                return;
            }
            if (r->modelessUI && IsWindowVisible(r->modelessUI))
                ShowWindow(r->modelessUI, SW_HIDE);
            notify = r->mayNotify == 1;
        }
        if (notify)
            notifyApplication(client, MSG_XFERREADY);
    } else if (code == 2) {
        notifyApplication(client, MSG_CLOSEDSREQ);
    }
}

}  // namespace pelx::twain
