// The entry point: finding the client, dispatching triplets, condition codes.

#include "datasource.h"

#include <cstring>
#include <map>
#include <mutex>

#include "../../src/boxes.h"
#include "../../src/clientlist.h"
#include "../../src/library.h"
#include "appoptions.h"
#include "dsmlink.h"
#include "pelx/win/pump.h"

namespace pelx::twain {
namespace {

// Takes an application's call from DS_Entry, finds its client record in shared memory by the
// application's Id, and routes the group, data type and message to a handler. A handler's return
// code tells success or failure, while fail() leaves the detailed condition code in the client's
// record until a DAT_STATUS query reads and clears it. TwainLock guards access to that shared
// record. State private to the process is kept apart, in a table behind its own mutex.
struct LocalTable {
    std::mutex mutex;
    std::map<HTWAINCLIENT, LocalTwainState> entries;
};

LocalTable& localTable() {
    // The table is never deleted, so it stays usable while other static objects are being
    // destroyed at exit.
    static auto* t = new LocalTable;
    return *t;
}

TW_IDENTITY makeIdentity() {
    TW_IDENTITY id{};
    id.Version.MajorNum = 1;
    id.Version.MinorNum = 0;
    id.Version.Language = TWLG_ENGLISH_USA;
    id.Version.Country = TWCY_USA;
    setStr32(id.Version.Info, "A.06.07.06");
    // The source manager of this platform hands its entry points only to a
    // source of the second protocol; an older manager is found without them.
    id.ProtocolMajor = 2;
    id.ProtocolMinor = 1;
    id.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_DS2;
    setStr32(id.Manufacturer, "Marivane Co.");
    setStr32(id.ProductFamily, "MV Pellora Series 910");
    std::string name = "MV Pellora Scanner";
    // The built-in name stays if attaching fails, the resource string is empty or its expansion
    // fails. sourceIdentity keeps the first result, so the choice holds for the rest of the
    // process.
    if (scan::attach()) {
        char text[256];
        const std::string raw = scan::resourceString(8779);
        if (!raw.empty() && scan::expandProductText(raw.c_str(), text, sizeof text))
            name = text;
    }
    setStr32(id.ProductName, name);
    return id;
}

TW_UINT16 status(HTWAINCLIENT client, TW_UINT16 msg, TW_STATUS* s) {
    if (msg != MSG_GET)
        return fail(client, TWCC_BADPROTOCOL);
    TwainLock r(client);
    if (!r)
        return TWRC_FAILURE;
    if (s) {
        s->ConditionCode = static_cast<TW_UINT16>(r->conditionCode);
        s->Data = 0;
    }
    // Reading the code also clears it, even when the caller passed no structure, so one failure is
    // not reported twice.
    r->conditionCode = TWCC_SUCCESS;
    return TWRC_SUCCESS;
}

LONG stateOf(HTWAINCLIENT client) {
    // Copies the state and releases the record on return, so callers can go on to fail(), which
    // takes the lock itself. A missing client reads as 0, outside the 4 to 6 range tested below.
    TwainLock r(client);
    return r ? r->state : 0;
}

TW_UINT16 xferGroup(HTWAINCLIENT client, TW_UINT16 msg, TW_UINT32* group) {
    const LONG state = stateOf(client);
    // The state is checked before the message, so a wrong message in state 3 gives TWCC_SEQERROR,
    // not TWCC_BADPROTOCOL.
    if (state < 4 || state > 6)
        return fail(client, TWCC_SEQERROR);
    if (msg != MSG_GET)
        return fail(client, TWCC_BADPROTOCOL);
    if (group)
        *group = DG_IMAGE;
    return TWRC_SUCCESS;
}

TW_UINT16 setupFileXfer(HTWAINCLIENT client) {
    const LONG state = stateOf(client);
    // The request fails in every state; the state just selects the reason. State 5 gives
    // TWCC_BADVALUE, state 3 TWCC_SEQERROR.
    return fail(client, state >= 4 && state <= 6 ? TWCC_BADVALUE : TWCC_SEQERROR);
}

TW_UINT16 control(HTWAINCLIENT client, TW_IDENTITY* origin, TW_UINT16 dat, TW_UINT16 msg,
                  TW_MEMREF data) {
    // The data pointer is untyped, so dat alone decides what it is cast to. Each case must match
    // the structure TWAIN pairs with that data type.
    switch (dat) {
        case DAT_IDENTITY:
            if (msg == MSG_CLOSEDS)
                return closeSource(client);
            // Opening takes the origin instead of a client handle, because an application being
            // opened may have no record yet.
            if (msg == MSG_OPENDS)
                return openSource(origin, static_cast<TW_IDENTITY*>(data));
            if (msg == MSG_GET) {
                if (data)
                    *static_cast<TW_IDENTITY*>(data) = sourceIdentity();
                return TWRC_SUCCESS;
            }
            return fail(client, TWCC_BADPROTOCOL);
        case DAT_USERINTERFACE:
            return userInterface(client, msg, static_cast<TW_USERINTERFACE*>(data));
        case DAT_CAPABILITY:
            return capability(client, msg, static_cast<TW_CAPABILITY*>(data));
        case DAT_STATUS:
            return status(client, msg, static_cast<TW_STATUS*>(data));
        case DAT_PENDINGXFERS:
            return pendingXfers(client, msg, static_cast<TW_PENDINGXFERS*>(data));
        case DAT_SETUPMEMXFER:
            return setupMemXfer(client, msg, static_cast<TW_SETUPMEMXFER*>(data));
        case DAT_SETUPFILEXFER:
            return setupFileXfer(client);
        case DAT_XFERGROUP:
            return xferGroup(client, msg, static_cast<TW_UINT32*>(data));
        case DAT_ENTRYPOINT:
            // This message arrives with client 0, so a failure here returns TWRC_FAILURE but has
            // no record to keep the condition code in.
            if (msg == MSG_SET)
                return setEntryPoints(static_cast<TW_ENTRYPOINT*>(data))
                           ? TWRC_SUCCESS
                           : fail(client, TWCC_BADVALUE);
            return fail(client, TWCC_BADPROTOCOL);
        default:
            return fail(client, TWCC_BADPROTOCOL);
    }
}

TW_UINT16 image(HTWAINCLIENT client, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    switch (dat) {
        case DAT_IMAGEINFO:
            return imageInfo(client, msg, static_cast<TW_IMAGEINFO*>(data));
        case DAT_IMAGELAYOUT:
            return imageLayout(client, msg, static_cast<TW_IMAGELAYOUT*>(data));
        case DAT_IMAGEMEMXFER:
            return imageMemXfer(client, msg, static_cast<TW_IMAGEMEMXFER*>(data));
        case DAT_IMAGENATIVEXFER:
            return imageNativeXfer(client, msg, static_cast<TW_HANDLE*>(data));
        default:  // DAT_IMAGEFILEXFER among them: file transfer is not offered
            return fail(client, TWCC_BADPROTOCOL);
    }
}

TW_UINT16 entry(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    // Tested before the group and the client lookup, so messages are pumped even for an
    // application that has no client. TWRC_NOTDSEVENT leaves the event for the application to
    // dispatch.
    if (msg == MSG_PROCESSEVENT) {
        // An application with a loop of its own lends it to the source.
        win::pumpPending();
        if (auto* event = static_cast<TW_EVENT*>(data))
            event->TWMessage = MSG_NULL;
        return TWRC_NOTDSEVENT;
    }
    // The entry points come before MSG_OPENDS, while there is no client.
    if (dg == DG_CONTROL && dat == DAT_ENTRYPOINT && msg == MSG_SET)
        return control(0, origin, dat, msg, data);
    const HTWAINCLIENT client = findTwainClient(origin);
    if (!client) {
        // Without a client, just asking for the identity and opening the source go on. Other
        // requests get a bare failure, as there is no record for a condition code.
        const bool served =
            dg == DG_CONTROL && dat == DAT_IDENTITY && (msg == MSG_GET || msg == MSG_OPENDS);
        if (!served)
            return TWRC_FAILURE;
    }
    if (dg == DG_CONTROL)
        return control(client, origin, dat, msg, data);
    if (dg == DG_IMAGE)
        return image(client, dat, msg, data);
    return fail(client, TWCC_BADPROTOCOL);
}

}  // namespace

TwainLock::TwainLock(HTWAINCLIENT client) : client_(client) {
    if (!client || !scan::attach())
        return;
    const HSHAREDAREA area = scan::sharedArea();
    // The size check keeps a handle to some other kind of block from being used as a client
    // record. After any early return the lock tests false, and callers must check it before use.
    if (memGetBlockSize(area, client) != sizeof(TwainClientRecord))
        return;
    record_ = static_cast<TwainClientRecord*>(memLockBlock(area, client));
}

TwainLock::~TwainLock() {
    // Unlocks only what the constructor locked.
    if (record_)
        memUnlockBlock(scan::sharedArea(), client_);
}

LocalTwainState& localTwain(HTWAINCLIENT client) {
    LocalTable& t = localTable();
    std::lock_guard lock(t.mutex);
    // Creates a default entry on first use. The mutex covers the map, not the entry's contents;
    // the returned reference survives other insertions and ends when dropLocalTwain erases this
    // client.
    return t.entries[client];
}

void dropLocalTwain(HTWAINCLIENT client) {
    LocalTable& t = localTable();
    std::lock_guard lock(t.mutex);
    t.entries.erase(client);
}

HTWAINCLIENT findTwainClient(const TW_IDENTITY* origin) {
    if (!origin || !scan::attach())
        return 0;
    for (DWORD client : scan::listedClients(scan::sharedArea(), scan::twainClientList())) {
        // One record is locked at a time, and the lock is gone when the handle is returned. A
        // listed client whose record cannot be locked is skipped.
        TwainLock r(client);
        if (r && r->appIdentity.Id == origin->Id)
            return client;
    }
    return 0;
}

TW_UINT16 fail(HTWAINCLIENT client, TW_UINT16 conditionCode) {
    // Client 0 or a vanished record is tolerated: the code is dropped and the result is still
    // TWRC_FAILURE, so handlers can return this call directly.
    if (TwainLock r(client); r)
        r->conditionCode = static_cast<SHORT>(conditionCode);
    return TWRC_FAILURE;
}

const TW_IDENTITY& sourceIdentity() {
    static const TW_IDENTITY id = makeIdentity();
    return id;
}

int twainClientCount() {
    if (!scan::attach())
        return 0;
    return static_cast<int>(
        scan::listedClients(scan::sharedArea(), scan::twainClientList()).size());
}

int twainState(const TW_IDENTITY* application) {
    // An unknown application yields client 0, whose lock fails, so the state reads as 0.
    TwainLock r(findTwainClient(application));
    return r ? static_cast<int>(r->state) : 0;
}

}  // namespace pelx::twain

extern "C" TW_UINT16 DS_Entry(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                              TW_MEMREF data) {
    // C++ exceptions must not cross the C interface into the caller. The client is looked up again
    // because the handle found inside entry() is out of scope here.
    try {
        return pelx::twain::entry(origin, dg, dat, msg, data);
    } catch (...) {
        return pelx::twain::fail(pelx::twain::findTwainClient(origin), TWCC_BUMMER);
    }
}
