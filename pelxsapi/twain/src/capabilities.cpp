// DAT_CAPABILITY: what the source supports and the values for the next scan.

#include <algorithm>
#include <array>
#include <cmath>

#include "../../src/activity.h"
#include "../../src/clientstate.h"
#include "containers.h"
#include "datasource.h"
#include "dsmlink.h"

namespace pelx::twain {
namespace {

constexpr double kCmPerInch = 2.54;
// The item limit for capabilities that need only one value out of the given container, so that an
// application may send a longer list than the source offers.
constexpr TW_UINT32 kAnyListItems = 64;
// In these lists the position is not the value: TWSX_MEMORY is 2 but has index 1, and TWUN_PIXELS
// is 5 with index 2. The record keeps both, and the default indexes in dispatch() depend on the
// order.
constexpr std::array<TW_UINT32, 2> kXferMechs{TWSX_NATIVE, TWSX_MEMORY};
constexpr std::array<TW_UINT32, 3> kUnits{TWUN_INCHES, TWUN_CENTIMETERS, TWUN_PIXELS};
constexpr std::array<TW_UINT32, 3> kPixelTypes{TWPT_BW, TWPT_GRAY, TWPT_RGB};
constexpr std::array<TW_UINT32, 2> kFlavors{TWPF_CHOCOLATE, TWPF_VANILLA};
constexpr std::array<int, 5> kContrasts{-50, -38, 0, 38, 50};
// Dots per inch. The values are copied into each client's record because MSG_SET with an
// enumeration can replace that client's list.
constexpr std::array<double, kResolutionSlots> kResolutions{75, 100, 150, 200, 300, 600, 1200};
// This list is both the answer to CAP_SUPPORTEDCAPS and the filter in supported(). A new
// capability needs an entry here as well as a case in dispatch(), or capability() refuses it
// first.
constexpr std::array<TW_UINT32, 24> kSupported{
    CAP_AUTOFEED,           CAP_FEEDERENABLED,      CAP_DEVICEONLINE,
    CAP_FEEDERLOADED,       CAP_INDICATORS,         CAP_UICONTROLLABLE,
    CAP_XFERCOUNT,          ICAP_BITDEPTH,          ICAP_BITORDER,
    ICAP_COMPRESSION,       ICAP_CONTRAST,          ICAP_BRIGHTNESS,
    ICAP_PHYSICALHEIGHT,    ICAP_PHYSICALWIDTH,     ICAP_PIXELFLAVOR,
    ICAP_PIXELTYPE,         ICAP_PLANARCHUNKY,      ICAP_UNITS,
    ICAP_XFERMECH,          ICAP_XNATIVERESOLUTION, ICAP_XRESOLUTION,
    ICAP_YNATIVERESOLUTION, ICAP_YRESOLUTION,       ICAP_BITDEPTHREDUCTION};

// One call's context: the client, its locked record and the application's
// capability record.
struct Call {
    HTWAINCLIENT client;
    // Refers to the record locked in capability(), so a Call must not outlive that lock.
    TwainClientRecord& r;
    TW_CAPABILITY& cap;
    TW_UINT16 msg;

    // Usable from const methods because r is a reference: the Call stays unchanged while the
    // record behind it is written.
    TW_UINT16 failWith(TW_UINT16 code) const {
        r.conditionCode = static_cast<SHORT>(code);
        return TWRC_FAILURE;
    }
    TW_UINT16 hand(TW_UINT16 conType, TW_HANDLE h) const {
        // On a failed allocation the application's record keeps its old container fields, so it
        // never receives a type without a container.
        if (!h)
            return failWith(TWCC_LOWMEMORY);
        cap.ConType = conType;
        cap.hContainer = h;
        return TWRC_SUCCESS;
    }
    TW_UINT16 one(TW_UINT16 type, TW_UINT32 value) const {
        return hand(TWON_ONEVALUE, makeOneValue(type, value));
    }
    TW_UINT16 fix(double value) const { return one(TWTY_FIX32, fix32Bits(toFix32(value))); }
    // The application's container, checked; nullopt is reported as `code`.
    std::optional<Container> given(TW_UINT16 type, TW_UINT32 maxItems) const {
        // The result is used after the handle is unlocked, so a Container must not point into the
        // locked memory.
        void* data = lockHandle(cap.hContainer);
        auto c = readContainer(cap.ConType, data, type, maxItems);
        unlockHandle(cap.hContainer);
        return c;
    }
};

int indexIn(std::span<const TW_UINT32> list, TW_UINT32 value) {
    const auto it = std::find(list.begin(), list.end(), value);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// Contrast values are compared as FIX32 bit patterns, which avoids rounding questions between
// doubles.
TW_UINT32 contrastBits(int index) {
    return fix32Bits(toFix32(kContrasts[static_cast<std::size_t>(index)]));
}

// The capabilities with a list of UINT16 choices.
struct ListCap {
    std::span<const TW_UINT32> list;
    // A position in list, not a value. It is also what MSG_RESET stores.
    TW_UINT32 defaultIndex;
    // Whether MSG_SET also takes an enumeration, of which the current item counts.
    bool enumerationSet;
    // Pointers to members let one function serve several capabilities, each with its own pair of
    // record fields.
    WORD TwainClientRecord::*value;
    WORD TwainClientRecord::*index;
};

// The one place where MSG_SET and MSG_RESET change a choice, so that value and index stay in step.
void storeChoice(TwainClientRecord& r, const ListCap& lc, int index, TW_UINT16 capId) {
    r.*lc.value = static_cast<WORD>(lc.list[static_cast<std::size_t>(index)]);
    r.*lc.index = static_cast<WORD>(index);
    // Reads the pixel type stored just above, so it has to come after it. The depth follows the
    // type, 1, 8 or 24 bits, and is what ICAP_BITDEPTH then answers.
    if (capId == ICAP_PIXELTYPE)
        r.bitDepth = r.pixelType == TWPT_BW ? 1 : r.pixelType == TWPT_GRAY ? 8 : 24;
}

// Reads come from the record or the fixed default, while MSG_SET and MSG_RESET go through
// storeChoice(). MSG_RESET also hands back a container with the default, just as MSG_GETDEFAULT
// does.
TW_UINT16 listCapability(const Call& c, const ListCap& lc) {
    const auto def = lc.list[lc.defaultIndex];
    switch (c.msg) {
        case MSG_GET: {
            Items items;
            items.itemType = TWTY_UINT16;
            items.values.assign(lc.list.begin(), lc.list.end());
            items.currentIndex = c.r.*lc.index;
            items.defaultIndex = lc.defaultIndex;
            return c.hand(TWON_ENUMERATION, makeEnumeration(items));
        }
        case MSG_GETCURRENT:
            return c.one(TWTY_UINT16, c.r.*lc.value);
        case MSG_GETDEFAULT:
            return c.one(TWTY_UINT16, def);
        case MSG_SET: {
            const auto given = c.given(TWTY_UINT16, kAnyListItems);
            // A bad container, a missing single value and a value outside the list all end as
            // index -1, so the record is untouched unless the whole request is valid.
            const auto v = given ? singleValue(*given, lc.enumerationSet) : std::nullopt;
            const int index = v ? indexIn(lc.list, *v) : -1;
            if (index < 0)
                return c.failWith(TWCC_BADVALUE);
            storeChoice(c.r, lc, index, c.cap.Cap);
            return TWRC_SUCCESS;
        }
        case MSG_RESET:
            storeChoice(c.r, lc, static_cast<int>(lc.defaultIndex), c.cap.Cap);
            return c.one(TWTY_UINT16, def);
        default:
            return c.failWith(TWCC_BADPROTOCOL);
    }
}

// Serves both ICAP_CONTRAST and ICAP_BRIGHTNESS on the same fields, so setting one also changes
// what the other reports.
TW_UINT16 contrast(const Call& c) {
    switch (c.msg) {
        case MSG_GET: {
            Items items;
            items.itemType = TWTY_FIX32;
            for (int i = 0; i < static_cast<int>(kContrasts.size()); ++i)
                items.values.push_back(contrastBits(i));
            items.currentIndex = c.r.contrastIndex;
            // Index 2 is the 0 in kContrasts; the reset below and setCapabilityDefaults() rely on
            // the same position.
            items.defaultIndex = 2;
            return c.hand(TWON_ENUMERATION, makeEnumeration(items));
        }
        case MSG_GETCURRENT:
            // The record holds the value shifted by 50 so that it fits an unsigned field: -38 is
            // stored as 12 and 50 as 100. The shift is undone here.
            return c.fix(static_cast<int>(c.r.contrast) - 50);
        case MSG_GETDEFAULT:
            return c.fix(0);
        case MSG_SET: {
            const auto given = c.given(TWTY_FIX32, 1);
            if (!given || given->conType != TWON_ONEVALUE)
                return c.failWith(TWCC_BADVALUE);
            // Only the five listed steps are accepted, by exact match; 10 is refused, not rounded
            // to a neighbour.
            for (int i = 0; i < static_cast<int>(kContrasts.size()); ++i)
                if (contrastBits(i) == given->current()) {
                    c.r.contrastIndex = static_cast<WORD>(i);
                    c.r.contrast = static_cast<WORD>(kContrasts[static_cast<std::size_t>(i)] + 50);
                    return TWRC_SUCCESS;
                }
            return c.failWith(TWCC_BADVALUE);
        }
        case MSG_RESET:
            c.r.contrast = 50;
            c.r.contrastIndex = 2;
            return c.fix(0);
        default:
            return c.failWith(TWCC_BADPROTOCOL);
    }
}

double inUnits(const TwainClientRecord& r, TW_FIX32 dpi) {
    const double v = fromFix32(dpi);
    return r.units == TWUN_CENTIMETERS ? v / kCmPerInch : v;
}

// Horizontal and vertical resolution share one stored value and one list, so setting either sets
// both.
TW_UINT16 resolution(const Call& c) {
    TwainClientRecord& r = c.r;
    // The span keeps the count found on entry. Once MSG_SET or MSG_RESET has changed the list,
    // find() must not be used again in the same call.
    const std::span<const TW_FIX32> list(r.resolutionList, r.resolutionCount);
    auto find = [&](TW_UINT32 bits) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (fix32Bits(list[i]) == bits)
                return static_cast<int>(i);
        return -1;
    };
    const double defaultValue = r.units == TWUN_INCHES ? 300.0 : 300.0 / kCmPerInch;
    switch (c.msg) {
        case MSG_GET: {
            Items items;
            items.itemType = TWTY_FIX32;
            for (const TW_FIX32& v : list)
                items.values.push_back(fix32Bits(toFix32(inUnits(r, v))));
            // If the value is no longer in the list, for instance 300 after the application
            // narrowed it to 100 and 200, find() gives -1 and the answer points to the first item
            // instead.
            items.currentIndex = static_cast<TW_UINT32>(std::max(0, find(fix32Bits(r.resolution))));
            items.defaultIndex = static_cast<TW_UINT32>(std::max(0, find(fix32Bits(toFix32(300)))));
            return c.hand(TWON_ENUMERATION, makeEnumeration(items));
        }
        case MSG_GETCURRENT:
            return c.fix(inUnits(r, r.resolution));
        case MSG_GETDEFAULT:
            return c.fix(defaultValue);
        case MSG_SET: {
            // The limit of kResolutionSlots is what keeps the copy further down inside
            // resolutionList.
            const auto given = c.given(TWTY_FIX32, kResolutionSlots);
            if (!given || (given->conType != TWON_ONEVALUE && given->conType != TWON_ENUMERATION))
                return c.failWith(TWCC_BADVALUE);
            if (find(given->current()) < 0)
                return c.failWith(TWCC_BADVALUE);
            // An enumeration does more than choose a value: it replaces the list that later
            // MSG_GET calls report. A single value leaves the list alone.
            if (given->conType == TWON_ENUMERATION) {
                if (find(given->items.values.back()) < 0)
                    return c.failWith(TWCC_BADVALUE);
                r.resolutionCount = static_cast<WORD>(given->items.values.size());
                for (std::size_t i = 0; i < given->items.values.size(); ++i)
                    r.resolutionList[i] = fix32FromBits(given->items.values[i]);
            }
            r.resolution = fix32FromBits(given->current());
            return TWRC_SUCCESS;
        }
        case MSG_RESET:
            r.resolution = toFix32(300);
            // Resetting also restores the full list, undoing an earlier narrowing.
            r.resolutionCount = kResolutionSlots;
            for (int i = 0; i < kResolutionSlots; ++i)
                r.resolutionList[i] = toFix32(kResolutions[static_cast<std::size_t>(i)]);
            return c.fix(defaultValue);
        default:
            return c.failWith(TWCC_BADPROTOCOL);
    }
}

// Can only be read: MSG_SET is refused as a bad value, MSG_RESET and other messages as a bad
// protocol. The size is worked out in inches first and then converted to the client's units.
TW_UINT16 physicalSize(const Call& c, bool width) {
    if (c.msg == MSG_SET)
        return c.failWith(TWCC_BADVALUE);
    if (c.msg == MSG_RESET)
        return c.failWith(TWCC_BADPROTOCOL);
    if (c.msg != MSG_GET && c.msg != MSG_GETCURRENT && c.msg != MSG_GETDEFAULT)
        return c.failWith(TWCC_BADPROTOCOL);
    const SHORT override = width ? c.r.physicalWidth : c.r.physicalHeight;
    double inches;
    if (override != -1) {
        // The override counts 1/300 inch, whatever resolution is chosen: 2550 gives 8.5 inches. -1
        // means that the device is asked.
        inches = override / 300.0;
    } else {
        const SHORT maxDpi = ScnGetDeviceMaxDPI(c.r.scanClient);
        const SHORT size = width ? ScnGetDevicePhysicalWidth(c.r.scanClient)
                                 : ScnGetDevicePhysicalLength(c.r.scanClient);
        // The device gives its size in dots at its highest resolution: 5100 dots at 600 dpi are
        // 8.5 inches. Without a usable resolution 8.5 x 11 inches is assumed, which also avoids
        // dividing by zero.
        inches = maxDpi > 0 ? static_cast<double>(size) / maxDpi : (width ? 8.5 : 11.0);
    }
    switch (c.r.units) {
        case TWUN_INCHES:
            return c.fix(inches);
        case TWUN_CENTIMETERS:
            return c.fix(inches * kCmPerInch);
        case TWUN_PIXELS: {
            // In pixels the answer depends on the chosen resolution: 8.5 inches at 300 dpi are
            // 2550. Only exactly 150, 200 or 300 is accepted, so after choosing 600 dpi this query
            // fails until the units or the resolution change.
            const TW_INT16 dpi = c.r.resolution.Whole;
            if (c.r.resolution.Frac != 0 || (dpi != 150 && dpi != 200 && dpi != 300))
                return c.failWith(TWCC_OPERATIONERROR);
            return c.fix(std::floor(inches * dpi));
        }
        default:
            return c.failWith(TWCC_OPERATIONERROR);
    }
}

// A capability with one fixed value: what SET and RESET answer.
struct FixedCap {
    TW_UINT16 type;
    // Worked out by dispatch() before the call, so "fixed" means fixed for this one call: bit
    // depth and feeder state can differ in the next.
    TW_UINT32 value;
    // 0 can stand for "not refused" in onSet and onReset because it is TWCC_SUCCESS, never a
    // reason for failure.
    TW_UINT16 onSet;      // 0: SET takes the value (one value, or an enumeration too)
    bool setEnumeration;  // SET takes an enumeration's current item
    TW_UINT16 onReset;    // 0: RESET answers the value
};

// Stores no value: a permitted MSG_SET merely confirms that the application asks for what the
// source does anyway.
TW_UINT16 fixedCapability(const Call& c, const FixedCap& f) {
    switch (c.msg) {
        case MSG_GET:
        case MSG_GETCURRENT:
        case MSG_GETDEFAULT:
            return c.one(f.type, f.value);
        case MSG_SET: {
            if (f.onSet)
                return c.failWith(f.onSet);
            // The container type is tested before the container is opened, because
            // CAP_FEEDERENABLED answers a wrong type with another code than the rest.
            if (c.cap.ConType != TWON_ONEVALUE &&
                !(f.setEnumeration && c.cap.ConType == TWON_ENUMERATION))
                return c.failWith(c.cap.Cap == CAP_FEEDERENABLED ? TWCC_BADPROTOCOL
                                                                 : TWCC_BADVALUE);
            const auto given = c.given(f.type, kAnyListItems);
            const auto v = given ? singleValue(*given, f.setEnumeration) : std::nullopt;
            return v && *v == f.value ? TWRC_SUCCESS : c.failWith(TWCC_BADVALUE);
        }
        case MSG_RESET:
            // Comes before the onReset test, since CAP_AUTOFEED's onReset of 0 would otherwise
            // hand out a new container.
            if (c.cap.Cap == CAP_AUTOFEED)
                return TWRC_SUCCESS;  // the container is left as it was
            return f.onReset ? c.failWith(f.onReset) : c.one(f.type, f.value);
        default:
            return c.failWith(TWCC_BADPROTOCOL);
    }
}

TW_UINT16 xferCount(const Call& c) {
    switch (c.msg) {
        case MSG_GET:
        case MSG_GETCURRENT:
            // The cast to 16 bits keeps the upper half of the item clear: -1 goes out as
            // 0x0000ffff, not 0xffffffff.
            return c.one(TWTY_INT16, static_cast<TW_UINT16>(c.r.xferCount));
        case MSG_GETDEFAULT:
            return c.one(TWTY_INT16, static_cast<TW_UINT16>(-1));
        case MSG_SET: {
            const auto given = c.given(TWTY_INT16, 1);
            if (!given || given->conType != TWON_ONEVALUE)
                return c.failWith(TWCC_BADVALUE);
            // Narrowing to a signed 16-bit value turns 0xffff back into -1, the count for "no
            // limit". Anything lower is refused, while 0 is accepted.
            const auto v = static_cast<TW_INT16>(given->current());
            if (v < -1)
                return c.failWith(TWCC_BADVALUE);
            c.r.xferCount = v;
            return TWRC_SUCCESS;
        }
        case MSG_RESET:
            c.r.xferCount = -1;
            return c.one(TWTY_INT16, static_cast<TW_UINT16>(-1));
        default:
            return c.failWith(TWCC_BADPROTOCOL);
    }
}

TW_UINT16 indicators(const Call& c) {
    switch (c.msg) {
        case MSG_GET:
        case MSG_GETCURRENT:
        case MSG_GETDEFAULT:
            return c.one(TWTY_BOOL, c.r.sessionMode ? 1 : 0);
        case MSG_SET: {
            const auto given = c.given(TWTY_BOOL, 1);
            if (!given || given->conType != TWON_ONEVALUE)
                return c.failWith(TWCC_BADVALUE);
            // Any nonzero item counts as true and is stored as 1.
            c.r.sessionMode = given->current() ? 1 : 0;
            return TWRC_SUCCESS;
        }
        case MSG_RESET:
            return c.failWith(TWCC_BADPROTOCOL);
        default:
            return c.failWith(TWCC_BADPROTOCOL);
    }
}

// Takes the scan client's lock while the TWAIN record is already locked, so code that needs both
// should take them in this order. If the lock fails, readFeederState() gets a null pointer and
// decides the state itself.
TW_UINT32 feederLoaded(const TwainClientRecord& r) {
    scan::RecordLock s(r.scanClient);
    const LONG state = scan::readFeederState(s ? s.get() : nullptr);
    return state == 2 || state == 3 ? 1 : 0;
}

// The braces after each list name give the default index, whether MSG_SET takes an enumeration,
// and the two record fields.
TW_UINT16 dispatch(const Call& c) {
    switch (c.cap.Cap) {
        case ICAP_XFERMECH:
            return listCapability(c, {kXferMechs, 0, true, &TwainClientRecord::xferMech,
                                      &TwainClientRecord::xferMechIndex});
        case ICAP_UNITS:
            return listCapability(
                c, {kUnits, 0, true, &TwainClientRecord::units, &TwainClientRecord::unitsIndex});
        case ICAP_PIXELTYPE:
            // Default index 2 is TWPT_RGB. setCapabilityDefaults() repeats these defaults by hand,
            // so change both together.
            return listCapability(c, {kPixelTypes, 2, true, &TwainClientRecord::pixelType,
                                      &TwainClientRecord::pixelTypeIndex});
        case ICAP_PIXELFLAVOR:
            // Unlike the other three lists, this one takes no enumeration in MSG_SET.
            return listCapability(c, {kFlavors, 0, false, &TwainClientRecord::pixelFlavor,
                                      &TwainClientRecord::pixelFlavorIndex});
        case ICAP_CONTRAST:
        case ICAP_BRIGHTNESS:
            return contrast(c);
        case ICAP_XRESOLUTION:
        case ICAP_YRESOLUTION:
            return resolution(c);
        case ICAP_XNATIVERESOLUTION:
        case ICAP_YNATIVERESOLUTION: {
            // Always 300 dpi, whatever the client has chosen; in centimetres that is about 118.11.
            const double v = c.r.units == TWUN_CENTIMETERS ? 300.0 / kCmPerInch : 300.0;
            return fixedCapability(
                c, {TWTY_FIX32, fix32Bits(toFix32(v)), TWCC_BADPROTOCOL, false, TWCC_BADPROTOCOL});
        }
        case ICAP_PHYSICALWIDTH:
            return physicalSize(c, true);
        case ICAP_PHYSICALHEIGHT:
            return physicalSize(c, false);
        case ICAP_BITDEPTH:
            return fixedCapability(
                c, {TWTY_UINT16, c.r.bitDepth, TWCC_BADPROTOCOL, false, TWCC_BADPROTOCOL});
        case CAP_XFERCOUNT:
            return xferCount(c);
        case ICAP_COMPRESSION:
            // The two zeros let MSG_SET confirm TWCP_NONE and MSG_RESET answer with it; any other
            // compression is a bad value.
            return fixedCapability(c, {TWTY_UINT16, TWCP_NONE, 0, true, 0});
        case ICAP_BITDEPTHREDUCTION:
            return fixedCapability(c, {TWTY_UINT16, TWBR_THRESHOLD, 0, true, TWCC_BADPROTOCOL});
        case ICAP_PLANARCHUNKY:
            return fixedCapability(
                c, {TWTY_UINT16, TWPC_CHUNKY, TWCC_BADVALUE, false, TWCC_BADPROTOCOL});
        case ICAP_BITORDER:
            return fixedCapability(c, {TWTY_UINT16, TWBO_MSBFIRST, TWCC_BADCAP, false, 0});
        case CAP_FEEDERENABLED:
            return fixedCapability(c, {TWTY_BOOL, 1, 0, false, TWCC_BADPROTOCOL});
        case CAP_AUTOFEED:
            return fixedCapability(c, {TWTY_BOOL, 1, 0, false, 0});
        case CAP_FEEDERLOADED:
            // The arguments are evaluated first, so the feeder is queried for every message, even
            // one that is then refused.
            return fixedCapability(
                c, {TWTY_BOOL, feederLoaded(c.r), TWCC_BADPROTOCOL, false, TWCC_BADPROTOCOL});
        case CAP_DEVICEONLINE:
            // Only a positive answer counts as online; zero and negative results both report 0.
            return fixedCapability(c, {TWTY_BOOL, ScnGetDeviceOnline(c.r.scanClient) > 0 ? 1u : 0u,
                                       TWCC_BADVALUE, false, TWCC_BADPROTOCOL});
        case CAP_UICONTROLLABLE:
            return fixedCapability(c, {TWTY_BOOL, 1, TWCC_BADPROTOCOL, false, TWCC_BADPROTOCOL});
        case CAP_INDICATORS:
            return indicators(c);
        case CAP_SUPPORTEDCAPS:
            if (c.msg == MSG_SET)
                return c.failWith(TWCC_BADVALUE);
            if (c.msg == MSG_RESET ||
                (c.msg != MSG_GET && c.msg != MSG_GETCURRENT && c.msg != MSG_GETDEFAULT))
                return c.failWith(TWCC_BADPROTOCOL);
            return c.hand(TWON_ARRAY, makeArray(TWTY_UINT16, kSupported));
        // capability() filters with supported() first, so this is reached only by an entry in
        // kSupported that has no case here.
        default:
            return c.failWith(TWCC_BADCAP);
    }
}

bool supported(TW_UINT16 cap) {
    // CAP_SUPPORTEDCAPS is accepted although the list it returns does not name it.
    return std::find(kSupported.begin(), kSupported.end(), cap) != kSupported.end() ||
           cap == CAP_SUPPORTEDCAPS;
}

}  // namespace

// Writes to the record without locking, so the caller must hold it. Each value and its index must
// match the lists above, such as TWPT_RGB at index 2, and contrast 50 is the shifted form of 0.
void setCapabilityDefaults(TwainClientRecord& r) {
    r.xferMech = TWSX_NATIVE;
    r.xferMechIndex = 0;
    r.units = TWUN_INCHES;
    r.unitsIndex = 0;
    r.pixelType = TWPT_RGB;
    r.pixelTypeIndex = 2;
    r.bitDepth = 24;
    r.pixelFlavor = TWPF_CHOCOLATE;
    r.pixelFlavorIndex = 0;
    r.contrast = 50;
    r.contrastIndex = 2;
    r.resolution = toFix32(300);
    r.resolutionCount = kResolutionSlots;
    for (int i = 0; i < kResolutionSlots; ++i)
        r.resolutionList[i] = toFix32(kResolutions[static_cast<std::size_t>(i)]);
    r.xferCount = -1;
}

TW_UINT16 capability(HTWAINCLIENT client, TW_UINT16 msg, TW_CAPABILITY* cap) {
    // Held until the function returns, so checks, changes and the condition code belong to one
    // undisturbed step.
    TwainLock r(client);
    if (!r)
        return fail(client, TWCC_OPERATIONERROR);
    if (!cap)
        return fail(client, TWCC_BADVALUE);
    // Tested before the state, so an unknown capability gives TWCC_BADCAP even when the request
    // also comes at the wrong time.
    if (!supported(cap->Cap)) {
        r->conditionCode = TWCC_BADCAP;
        return TWRC_FAILURE;
    }
    // Values may change only in state 4, where the source is open but not yet enabled, so a scan
    // under way keeps its settings. Reading is allowed in other states too.
    if ((msg == MSG_SET || msg == MSG_RESET) && r->state != 4) {
        r->conditionCode = TWCC_SEQERROR;
        return TWRC_FAILURE;
    }
    // Catches a missing container here, so Call::given() never has to lock a null handle during
    // MSG_SET.
    if (msg == MSG_SET && !cap->hContainer) {
        r->conditionCode = TWCC_BADVALUE;
        return TWRC_FAILURE;
    }
    return dispatch(Call{client, *r, *cap, msg});
}

}  // namespace pelx::twain
