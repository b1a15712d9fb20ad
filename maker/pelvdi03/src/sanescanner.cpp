// The scanner seam over libsane, with every SANE status mapped in one place.

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <strings.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "internal.h"
#include "pelvdi03.h"
#include "scanner.h"

namespace pelx::vdi {

// A status without a case of its own, such as SANE_STATUS_IO_ERROR, ends as VDI_E_SCANNER_IO. The
// end of a frame has to stay apart from both success and failure, because read() passes it on as
// its signal to stop.
LONG fromSaneStatus(int status) {
    switch (status) {
        case SANE_STATUS_GOOD:
            return VDI_OK;
        case SANE_STATUS_EOF:
            return 1;
        case SANE_STATUS_NO_DOCS:
            return VDI_E_NO_PAPER;
        case SANE_STATUS_JAMMED:
            return VDI_E_FEEDER_JAM;
        case SANE_STATUS_COVER_OPEN:
            return VDI_E_COVER_OPEN;
        case SANE_STATUS_DEVICE_BUSY:
            return VDI_E_BUSY;
        case SANE_STATUS_CANCELLED:
            return VDI_E_CANCELLED_AT_DEVICE;
        case SANE_STATUS_NO_MEM:
            return VDI_E_NO_MEMORY;
        case SANE_STATUS_ACCESS_DENIED:
            return VDI_E_SCANNER_OPEN;
        case SANE_STATUS_UNSUPPORTED:
        case SANE_STATUS_INVAL:
            return VDI_E_SCANNER_OPTION;
        default:
            return VDI_E_SCANNER_IO;
    }
}

namespace {

// libsane is set up once per process, again when SANE_CONFIG_DIR changed
// while no scanner was open (tests use a configuration of their own).
std::mutex g_saneMutex;
// This flag, the configuration and the count below change together and are touched only under
// g_saneMutex.
bool g_saneUp = false;
std::string g_saneConfig;
// Counts the successful saneUp() calls not yet matched by saneDown(), so a scanner still inside
// sane_open counts too.
int g_openScanners = 0;

// Each true result takes one share in libsane that must be given back with one saneDown(); a false
// result takes none.
bool saneUp() {
    std::lock_guard lk(g_saneMutex);
    const char* env = std::getenv("SANE_CONFIG_DIR");
    const std::string config = env ? env : "";
    // sane_exit() invalidates every open handle, so a changed configuration has to wait until the
    // count is 0. Until then new scanners open under the old one, and g_saneConfig keeps the old
    // value so that a later call still sees the difference.
    if (g_saneUp && config != g_saneConfig && g_openScanners == 0) {
        sane_exit();
        g_saneUp = false;
    }
    if (!g_saneUp) {
        SANE_Int version = 0;
        if (sane_init(&version, nullptr) != SANE_STATUS_GOOD)
            return false;
        g_saneUp = true;
        g_saneConfig = config;
    }
    ++g_openScanners;
    return true;
}

// libsane stays initialised at a count of 0; the next saneUp() decides whether it must be set up
// again.
void saneDown() {
    std::lock_guard lk(g_saneMutex);
    --g_openScanners;
}

// Owns one open handle and one share in libsane. The option methods look their option up by name
// through find() on each call. A frame runs through start(), then read() until it gives something
// other than VDI_OK.
class SaneScanner : public Scanner {
public:
    // Matches "test" and names such as "test:0", but not "tester"; rfind from position 0 compares
    // the start of the name only.
    SaneScanner(SANE_Handle h, const std::string& device)
        : handle_(h), testBackend_(device == "test" || device.rfind("test:", 0) == 0) {}
    // The handle is closed before the share is given back, because at a count of 0 another
    // thread's saneUp() may call sane_exit().
    ~SaneScanner() override {
        settleReader();
        sane_cancel(handle_);
        sane_close(handle_);
        saneDown();
    }

    LONG set(const std::string& name, const std::string& value) override {
        const int index = find(name);
        if (index < 0)
            return VDI_E_SCANNER_OPTION;
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle_, index);
        if (!SANE_OPTION_IS_SETTABLE(d->cap) || !SANE_OPTION_IS_ACTIVE(d->cap))
            return VDI_E_SCANNER_OPTION;
        // Receives the backend's flags, which are not passed on: a value the backend rounded still
        // gives VDI_OK, and number() tells what is in force.
        SANE_Int info = 0;
        SANE_Status status = SANE_STATUS_INVAL;
        switch (d->type) {
            case SANE_TYPE_BOOL: {
                SANE_Bool b =
                    (value == "yes" || value == "true" || value == "1") ? SANE_TRUE : SANE_FALSE;
                status = sane_control_option(handle_, index, SANE_ACTION_SET_VALUE, &b, &info);
                break;
            }
            case SANE_TYPE_INT:
            case SANE_TYPE_FIXED: {
                // An option may be an array of words. Only one word is handed over below, and the
                // backend would read d->size bytes from it.
                if (d->size != static_cast<SANE_Int>(sizeof(SANE_Word)))
                    return VDI_E_SCANNER_OPTION;
                char* end = nullptr;
                double v = std::strtod(value.c_str(), &end);
                // strtod stops at the first character that does not fit, so "300dpi" is taken as
                // 300; text with no number at its start is refused.
                if (end == value.c_str())
                    return VDI_E_SCANNER_OPTION;
                const bool fixed = d->type == SANE_TYPE_FIXED;
                SANE_Word w = constrain(d, v, fixed);
                status = sane_control_option(handle_, index, SANE_ACTION_SET_VALUE, &w, &info);
                break;
            }
            case SANE_TYPE_STRING: {
                // A match takes the backend's own spelling, so "gray" is sent as "Gray" if the
                // list has it so. Without a match the text goes out unchanged and the backend
                // decides.
                std::string chosen = value;
                if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
                    for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s)
                        if (strcasecmp(*s, value.c_str()) == 0)
                            chosen = *s;
                // d->size includes the terminating zero, and the buffer is that long in full
                // because the backend may use all of it.
                std::vector<char> buf(static_cast<size_t>(std::max<SANE_Int>(d->size, 1)), 0);
                // With a size of 5, "Gray" fits (4 + 1) and "Color" (5 + 1) is refused. The zero
                // fill supplies the terminator.
                if (chosen.size() + 1 > buf.size())
                    return VDI_E_SCANNER_OPTION;
                std::memcpy(buf.data(), chosen.c_str(), chosen.size());
                status =
                    sane_control_option(handle_, index, SANE_ACTION_SET_VALUE, buf.data(), &info);
                break;
            }
            case SANE_TYPE_BUTTON:
                status = sane_control_option(handle_, index, SANE_ACTION_SET_VALUE, nullptr, &info);
                break;
            default:
                return VDI_E_SCANNER_OPTION;
        }
        if (status != SANE_STATUS_GOOD) {
            qCWarning(lcVdi) << "scanner refused" << name.c_str() << "=" << value.c_str() << ":"
                             << sane_strstatus(status);
            return fromSaneStatus(status);
        }
        return VDI_OK;
    }

    bool has(const std::string& name) override {
        const int index = find(name);
        return index >= 0 && SANE_OPTION_IS_ACTIVE(sane_get_option_descriptor(handle_, index)->cap);
    }

    // The result is empty both for an unknown option and for one that has no string list.
    std::vector<std::string> choices(const std::string& name) override {
        std::vector<std::string> out;
        const int index = find(name);
        if (index < 0)
            return out;
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle_, index);
        if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
            for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s)
                out.emplace_back(*s);
        return out;
    }

    // On false, lo and hi are left untouched. For a word list the result is only the smallest and
    // largest word; values between them need not be allowed.
    bool range(const std::string& name, double* lo, double* hi) override {
        const int index = find(name);
        if (index < 0)
            return false;
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle_, index);
        auto value = [&](SANE_Word w) {
            return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
        };
        if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
            *lo = value(d->constraint.range->min);
            *hi = value(d->constraint.range->max);
            return true;
        }
        // Word 0 holds the number of words that follow, in no promised order: {3, 300, 75, 150}
        // gives 75 to 300.
        if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list[0] > 0) {
            *lo = *hi = value(d->constraint.word_list[1]);
            for (SANE_Int i = 1; i <= d->constraint.word_list[0]; ++i) {
                *lo = std::min(*lo, value(d->constraint.word_list[i]));
                *hi = std::max(*hi, value(d->constraint.word_list[i]));
            }
            return true;
        }
        return false;
    }

    // An unknown option gives None, the same as an option without a unit; has() tells them apart.
    OptionUnit unit(const std::string& name) override {
        const int index = find(name);
        if (index < 0)
            return OptionUnit::None;
        switch (sane_get_option_descriptor(handle_, index)->unit) {
            case SANE_UNIT_NONE:
                return OptionUnit::None;
            case SANE_UNIT_PIXEL:
                return OptionUnit::Pixel;
            case SANE_UNIT_MM:
                return OptionUnit::Millimetre;
            case SANE_UNIT_DPI:
                return OptionUnit::Dpi;
            default:
                return OptionUnit::Other;
        }
    }

    std::optional<double> number(const std::string& name) override {
        const int index = find(name);
        if (index < 0)
            return std::nullopt;
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle_, index);
        // The backend writes d->size bytes, so anything but a single word would run past w.
        if (!SANE_OPTION_IS_ACTIVE(d->cap) || d->size != static_cast<SANE_Int>(sizeof(SANE_Word)))
            return std::nullopt;
        if (d->type != SANE_TYPE_BOOL && d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED)
            return std::nullopt;
        SANE_Word w = 0;
        if (sane_control_option(handle_, index, SANE_ACTION_GET_VALUE, &w, nullptr) !=
            SANE_STATUS_GOOD)
            return std::nullopt;
        return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
    }

    LONG start() override {
        // A failure in an earlier frame must not delay the cancel of this one.
        readFailed_ = false;
        return fromSaneStatus(sane_start(handle_));
    }

    LONG parameters(FrameParameters* out) override {
        SANE_Parameters p{};
        const SANE_Status s = sane_get_parameters(handle_, &p);
        if (s != SANE_STATUS_GOOD)
            return fromSaneStatus(s);
        // Only whole grey or RGB frames pass; the separate red, green and blue frames of
        // three-pass scanners are refused. All checks come before the first write to *out, so a
        // failure leaves it as it was.
        if (p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB)
            return VDI_E_SCANNER_OPTION;
        if (p.depth != 1 && p.depth != 8 && p.depth != 16)
            return VDI_E_SCANNER_OPTION;
        out->rgb = p.format == SANE_FRAME_RGB;
        out->depth = p.depth;
        out->bytesPerLine = p.bytes_per_line;
        out->pixelsPerLine = p.pixels_per_line;
        out->lines = p.lines;
        return VDI_OK;
    }

    LONG read(uint8_t* buffer, int size, int* got) override {
        SANE_Int n = 0;
        const SANE_Status s = sane_read(handle_, buffer, size, &n);
        *got = n;
        // The end of a frame is not a failure, so a cancel after it does not wait in
        // settleReader().
        readFailed_ = s != SANE_STATUS_GOOD && s != SANE_STATUS_EOF;
        return fromSaneStatus(s);
    }

    void cancel() override {
        settleReader();
        sane_cancel(handle_);
    }

private:
    // The test backend's reader thread is stopped by an asynchronous thread
    // cancel. When the backend reports an error at once after the start, its
    // reader is still starting up; stopped while it allocates (holding the
    // allocator's lock) it keeps that lock and the process hangs in
    // sane_cancel. Such a scan gives the reader a moment to reach its
    // blocking write first. A cancel after good reads stays immediate: the
    // reader then mostly waits in that write, and a wait would let it reach
    // its end, where a cancel is more likely to catch it inside a lock.
    void settleReader() {
        // Clearing the flag afterwards makes the wait happen once per failure: a cancel() followed
        // by the destructor sleeps 150 ms, not 300.
        if (testBackend_ && readFailed_)
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        readFailed_ = false;
    }

    // Option 0 holds the number of options, itself included, so names are searched from 1 to count
    // - 1. A result of 0 or more means the descriptor was there, which is why callers use it
    // without a null check.
    int find(const std::string& name) {
        SANE_Int count = 0;
        if (sane_control_option(handle_, 0, SANE_ACTION_GET_VALUE, &count, nullptr) !=
            SANE_STATUS_GOOD)
            return -1;
        for (SANE_Int i = 1; i < count; ++i) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle_, i);
            if (d && d->name && name == d->name)
                return i;
        }
        return -1;
    }

    // Fits a number to what the option allows, working in plain units and turning it into a SANE
    // word at the end. Fixed-point words carry 16 fraction bits, so 1.0 is 65536; integers are
    // rounded, 99.6 to 100.
    static SANE_Word constrain(const SANE_Option_Descriptor* d, double v, bool fixed) {
        auto toWord = [&](double x) {
            return fixed ? SANE_FIX(x) : static_cast<SANE_Word>(std::lround(x));
        };
        auto fromWord = [&](SANE_Word w) { return fixed ? SANE_UNFIX(w) : double(w); };
        if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
            const SANE_Range* r = d->constraint.range;
            const double lo = fromWord(r->min), hi = fromWord(r->max), q = fromWord(r->quant);
            v = std::clamp(v, lo, hi);
            // Steps count from lo, not from 0: with 50 to 1200 in steps of 25, 110 gives
            // round(2.4) = 2 steps, so 100. The second clamp matters when the range is no multiple
            // of the step: 0 to 10 by 4 turns 10 into 12, then back into 10. A step of 0 means
            // none.
            if (q > 0)
                v = std::clamp(lo + std::round((v - lo) / q) * q, lo, hi);
            return toWord(v);
        }
        if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list[0] > 0) {
            SANE_Word best = d->constraint.word_list[1];
            // The strict comparison keeps the earlier word on a tie: with 100 and 200 listed in
            // that order, 150 gives 100.
            for (SANE_Int i = 1; i <= d->constraint.word_list[0]; ++i)
                if (std::fabs(fromWord(d->constraint.word_list[i]) - v) <
                    std::fabs(fromWord(best) - v))
                    best = d->constraint.word_list[i];
            return best;
        }
        return toWord(v);
    }

    SANE_Handle handle_;
    bool testBackend_ = false;
    bool readFailed_ = false;  // the last read reported an error
};

class SaneBackend : public ScannerBackend {
public:
    std::unique_ptr<Scanner> open(const std::string& device, LONG* status) override {
        if (!saneUp()) {
            *status = VDI_E_SCANNER_OPEN;
            return nullptr;
        }
        SANE_Handle h = nullptr;
        const SANE_Status s = sane_open(device.c_str(), &h);
        if (s != SANE_STATUS_GOOD) {
            // No SaneScanner exists yet whose destructor would give the share back.
            saneDown();
            qCWarning(lcVdi) << "cannot open scanner" << device.c_str() << ":" << sane_strstatus(s);
            *status = s == SANE_STATUS_DEVICE_BUSY ? VDI_E_BUSY : VDI_E_SCANNER_OPEN;
            return nullptr;
        }
        *status = VDI_OK;
        return std::make_unique<SaneScanner>(h, device);
    }
};

// Not owned; null stands for the libsane backend. Whoever puts one in place must keep it alive
// while it may be used.
std::atomic<ScannerBackend*> g_backend{nullptr};

}  // namespace

ScannerBackend& scannerBackend() {
    static SaneBackend sane;
    ScannerBackend* b = g_backend.load();
    return b ? *b : sane;
}

// The answer is null when libsane was in use, so passing it back later restores the earlier state
// either way.
ScannerBackend* setScannerBackend(ScannerBackend* backend) {
    return g_backend.exchange(backend);
}

}  // namespace pelx::vdi
