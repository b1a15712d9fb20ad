/*
 * Keeps the settings behind the fax pages: models read them from the device, hold the user's edits
 * and write changes back. A model's constructor lists its device objects as bindings with defaults
 * and error texts. readAll fetches the values, onValue corrects some of them on the way in,
 * setters pass through edit, and shouldWrite holds back what must not be written when apply runs.
 * A few settings are read by parameter number instead, after the objects. Cover-page data and
 * switched-off forwarding entries are kept in ini files, and forwarding edits reach the bindings
 * only in apply.
 */
#include "pelx/fax/faxmodels.h"

#include <algorithm>
#include <array>

#include "pelx/profile.h"

namespace pelx::fax {

using sheets::Binding;
using sheets::kStatusCached;
using sheets::kTypeBytes;
using sheets::kTypeCollection;
using sheets::kTypeEnum;
using sheets::kTypeInteger;
using sheets::kTypeText;

namespace {

// Horizontal and vertical dpi. The position is the resolution index, so the order must match the
// radio buttons of the quality page.
constexpr std::array<std::array<int, 2>, 3> kResolutions{{{203, 98}, {203, 196}, {300, 300}}};
// The position is the slider position, 0 to 4. The table must stay ascending because onValue
// searches it with lower_bound.
constexpr std::array<int, 5> kLevels{0, 25, 50, 75, 100};
// Sets of bits in the order of the answering page's list: 1 single, 2 double, 4 triple. So 7 is
// all rings and 6 is double and triple.
constexpr std::array<int, 5> kRingPatterns{7, 1, 2, 4, 6};
// Same order as the receive page's list: Letter, Legal, A4.
constexpr std::array<int, 3> kPapers{2, 3, 26};

// A value the table does not hold gives 0, so the caller gets a usable position whatever the
// device sent: 26 in kPapers gives 2, 5 gives 0.
template <size_t N>
int indexOf(const std::array<int, N>& table, int64_t v) {
    const auto it = std::find(table.begin(), table.end(), v);
    return it == table.end() ? 0 : static_cast<int>(it - table.begin());
}

// Reverse of indexOf, with i clamped to the table: in kLevels, 3 gives 75 and 9 gives 100.
template <size_t N>
int64_t entry(const std::array<int, N>& table, int i) {
    return table[static_cast<size_t>(std::clamp(i, 0, static_cast<int>(N) - 1))];
}

DoxValue num(int64_t n) {
    return DoxValue::ofNumber(n);
}

// Negative statuses are failures except kStatusCached, whose value is accepted like a fresh one.
bool failed(LONG status) {
    return status < 0 && status != kStatusCached;
}

std::string iniString(const char* key, const std::string& def, const std::string& file,
                      const char* section = "Setup") {
    char buf[256] = {};
    GetPrivateProfileString(section, key, def.c_str(), buf, sizeof buf, file.c_str());
    return buf;
}

std::string cut(std::string s, int n) {
    if (s.size() > static_cast<size_t>(n))
        s.resize(static_cast<size_t>(n));
    return s;
}

}  // namespace

// Repeats the read for as long as retry returns true. When it declines or is empty, unavailable
// stays set and value and read keep what they held.
void DeviceParam::load(FaxDevice& dev, const std::function<bool(LONG)>& retry) {
    for (;;) {
        LONG v = 0;
        const LONG status = dev.getParam(number, &v);
        unavailable = failed(status);
        if (!unavailable) {
            // Only the low 16 bits are kept. Setting both fields makes store see no change until
            // value is edited.
            value = read = v & 0xffff;
            return;
        }
        if (!retry || !retry(status))
            return;
    }
}

// Skips the device when the value was read and has not changed. A parameter that could not be read
// is written even if value equals read, as read then says nothing about the device. After a failed
// write read is left alone, so a later store tries again.
bool DeviceParam::store(FaxDevice& dev, const std::function<bool(LONG)>& retry) {
    if (!unavailable && value == read)
        return true;
    for (;;) {
        const LONG status = dev.setParam(number, value);
        if (!failed(status)) {
            read = value;
            unavailable = false;
            return true;
        }
        if (!retry || !retry(status))
            return false;
    }
}

// ---- Quality ------------------------------------------------------------------

std::vector<uint8_t> QualityModel::resolutionBytes(int index) {
    // Each number takes four bytes, high byte first, then two zero bytes. Index 2 is 300 x 300,
    // and 300 is 0x012C, so the result is 01 2C 00 00 01 2C 00 00.
    const auto& r = kResolutions[static_cast<size_t>(std::clamp(index, 0, 2))];
    return {uint8_t(r[0] >> 8), uint8_t(r[0]), 0, 0, uint8_t(r[1] >> 8), uint8_t(r[1]), 0, 0};
}

QualityModel::QualityModel(FaxDevice* dev)
    : FaxPageModel(
          {
              Binding::deviceObject(kResolution, kTypeBytes, 3225)
                  .withDefault(resolutionBytes(1))
                  .notifying()
                  .errorText(3100)
                  .unavailable()
                  .shownAs(sheets::ControlKind::None),
              Binding::deviceObject(kLevel, kTypeInteger, 3231)
                  .withDefault(50)
                  .notifying()
                  .errorText(3014)
                  .unavailable()
                  .shownAs(sheets::ControlKind::None),
              Binding::deviceObject(kPhoto, kTypeEnum, 3232)
                  .withDefault(1)
                  .notifying()
                  .errorText(3101)
                  .unavailable()
                  .shownAs(sheets::ControlKind::None),
          },
          dev) {}

// Compares all eight bytes, which works because onValue turns device values into exactly these
// patterns. No match gives 1, the same entry as the default.
int QualityModel::resolutionIndex() const {
    const auto& b = value(at(kResolution)).bytes;
    for (int i = 0; i < 3; ++i)
        if (b == resolutionBytes(i))
            return i;
    return 1;
}

// In photo mode every choice becomes the third resolution, the only one that mode allows.
void QualityModel::setResolutionIndex(int i) {
    if (photo())
        i = 2;
    edit(at(kResolution), DoxValue::ofBytes(resolutionBytes(i)));
}

int QualityModel::levelIndex() const {
    return indexOf(kLevels, number(kLevel));
}

void QualityModel::setLevelIndex(int i) {
    edit(at(kLevel), num(entry(kLevels, i)));
}

// Switching photo mode on also moves the resolution to the third entry; switching it off leaves
// the resolution there.
void QualityModel::setPhoto(bool on) {
    edit(at(kPhoto), num(on ? 2 : 1));
    if (on)
        edit(at(kResolution), DoxValue::ofBytes(resolutionBytes(2)));
}

// Replaces a device value by the nearest one the controls can show before the base class stores
// it. A failed read is passed on untouched. The photo check comes last because it needs the stored
// values of both objects.
void QualityModel::onValue(size_t i, const DoxValue& v, bool failedRead) {
    const WORD object = binding(i).object;
    DoxValue shown = v;
    if (!failedRead && object == kResolution) {
        // Match both numbers; anything else is the second entry.
        const auto& b = v.bytes;
        // Only bytes 0, 1, 4 and 5 are compared; the size test keeps the index 5 within the
        // vector.
        int index = 1;
        for (int k = 0; k < 3; ++k)
            if (b.size() >= 6 && (b[0] << 8 | b[1]) == kResolutions[size_t(k)][0] &&
                (b[4] << 8 | b[5]) == kResolutions[size_t(k)][1])
                index = k;
        shown = DoxValue::ofBytes(resolutionBytes(index));
    } else if (!failedRead && object == kLevel) {
        // The first level not below the device's value.
        const auto it = std::lower_bound(kLevels.begin(), kLevels.end(), v.number);
        // A device value of 30 becomes 50, 25 stays 25, and anything above 100 becomes 100.
        shown = num(it == kLevels.end() ? 100 : *it);
    } else if (!failedRead && object == kPhoto) {
        shown = num(v.number == 2 ? 2 : 1);
    }
    PageModel::onValue(i, shown, failedRead);
    // Photo mode goes with the third resolution only; the read value stays,
    // so that OK writes the correction.
    if (photo() && resolutionIndex() != 2)
        edit(at(kPhoto), num(1));
}

void QualityModel::readAll(DeviceObjects& dox, const ReadFailurePrompt& prompt) {
    PageModel::readAll(dox, prompt);
    if (dev_)
        ecm_.load(*dev_, [this](LONG s) { return retryParam(ecm_.number, s, false); });
}

// Error correction is a device parameter, not a binding, so it is stored separately. The returned
// list covers the objects; a failed store is put to retryParam.
std::vector<WriteFailure> QualityModel::apply(DeviceObjects& dox) {
    auto failures = PageModel::apply(dox);
    if (dev_)
        ecm_.store(*dev_, [this](LONG s) { return retryParam(ecm_.number, s, true); });
    return failures;
}

// ---- Dialing ------------------------------------------------------------------

DialingModel::DialingModel(FaxDevice* dev)
    : FaxPageModel(
          {
              Binding::deviceObject(kRedial, kTypeCollection, 3162)
                  .withDefault(2)
                  .notifying()
                  .errorText(3017)
                  .unavailable()
                  .shownAs(sheets::ControlKind::None),
              Binding::deviceObject(kDialMode, kTypeEnum, 3163)
                  .withDefault(1)
                  .errorText(3018)
                  .unavailable()
                  .shownAs(sheets::ControlKind::None),
              Binding::deviceObject(kAutoRedial, kTypeEnum, 3165)
                  .withDefault(1)
                  .notifying()
                  .errorText(3019)
                  .unavailable()
                  .shownAs(sheets::ControlKind::None),
              Binding::deviceObject(kRedialCount, kTypeInteger, 0)
                  .withDefault(1)
                  .errorText(3090)
                  .unavailable(),
              Binding::deviceObject(kPrefix, kTypeText, 3270)
                  .withDefault(std::string())
                  .maxLength(kPrefixLength)
                  .notifying()
                  .errorText(3107)
                  .unavailable(),
          },
          dev) {}

// Both options share one value: busy adds 1 and no answer adds 2, so both give 3 and neither gives
// 0.
void DialingModel::setRedial(bool busy, bool noAnswer) {
    edit(at(kRedial), num((busy ? 1 : 0) | (noAnswer ? 2 : 0)));
}

void DialingModel::setPulse(bool on) {
    edit(at(kDialMode), num(on ? 2 : 1));
}

void DialingModel::setAutoRedial(bool on) {
    edit(at(kAutoRedial), num(on ? 2 : 1));
}

void DialingModel::setPrefix(const std::string& p) {
    edit(at(kPrefix), DoxValue::ofText(p));
}

// The two counts come from different places: this one from a device parameter fetched in readAll,
// the no-answer one from the kRedialCount object. Either is 0 while its option is off.
LONG DialingModel::busyCount() const {
    return redialBusy() ? busyRetries_ : 0;
}

LONG DialingModel::noAnswerCount() const {
    return redialNoAnswer() ? static_cast<LONG>(number(kRedialCount)) : 0;
}

void DialingModel::readAll(DeviceObjects& dox, const ReadFailurePrompt& prompt) {
    PageModel::readAll(dox, prompt);
    LONG v = 0;
    if (dev_ && !failed(dev_->getParam(kParmRedialCount, &v)))
        busyRetries_ = v & 0xffff;
}

// The redial count is for display and is never written. Automatic redial and the prefix are
// written only if the page shows them, so a control the user cannot see changes nothing on the
// device.
bool DialingModel::shouldWrite(size_t i) const {
    switch (binding(i).object) {
        case kRedialCount:
            return false;
        case kAutoRedial:
            return showsAutoRedial() && isChanged(i);
        case kPrefix:
            return showsPrefix() && isChanged(i);
        default:
            return isChanged(i);
    }
}

// ---- Header -------------------------------------------------------------------

HeaderModel::HeaderModel(FaxDevice* dev)
    : FaxPageModel(
          {
              Binding::deviceObject(kHeader, kTypeText, 3166)
                  .withDefault(std::string())
                  .maxLength(kHeaderLength)
                  .notifying()
                  .errorText(3020),
              Binding::deviceObject(kFaxNumber, kTypeText, 3167)
                  .withDefault(std::string())
                  .maxLength(kFaxNumberLength)
                  .notifying()
                  .errorText(3021),
          },
          dev) {}

void HeaderModel::setHeader(const std::string& h) {
    edit(at(kHeader), DoxValue::ofText(h));
}

void HeaderModel::setFaxNumber(const std::string& n) {
    edit(at(kFaxNumber), DoxValue::ofText(n));
}

void HeaderModel::setUser(User u) {
    user_ = {cut(std::move(u.name), kUserNameLength), cut(std::move(u.faxNumber), kUserFaxLength),
             cut(std::move(u.company), kCompanyLength),
             cut(std::move(u.voiceNumber), kVoiceLength)};
}

// Needs at least one character other than a space: both an empty text and three spaces fail.
bool HeaderModel::faxNumberValid(const std::string& n) {
    return n.find_first_not_of(' ') != std::string::npos;
}

// The objects must be read first, because header() and faxNumber() serve as defaults for missing
// ini entries. With no device or no ini name, user_ stays as it was.
void HeaderModel::readAll(DeviceObjects& dox, const ReadFailurePrompt& prompt) {
    PageModel::readAll(dox, prompt);
    const std::string ini = dev_ ? dev_->productIni() : std::string();
    if (ini.empty())
        return;
    // After the objects: the device's values are the defaults.
    setUser({iniString("UserName", header(), ini), iniString("FaxNumber", faxNumber(), ini),
             iniString("Company", "", ini), iniString("VoiceNumber", "", ini)});
}

// An empty fax number is held back even if changed, so the device keeps its own.
bool HeaderModel::shouldWrite(size_t i) const {
    if (binding(i).object == kFaxNumber && faxNumber().empty())
        return false;
    return isChanged(i);
}

// The header and fax number go to the device, the cover-page data to the product's ini file. All
// four entries are written each time, changed or not.
std::vector<WriteFailure> HeaderModel::apply(DeviceObjects& dox) {
    auto failures = PageModel::apply(dox);
    const std::string ini = dev_ ? dev_->productIni() : std::string();
    if (!ini.empty()) {
        const char* f = ini.c_str();
        WritePrivateProfileString("Setup", "UserName", user_.name.c_str(), f);
        WritePrivateProfileString("Setup", "FaxNumber", user_.faxNumber.c_str(), f);
        WritePrivateProfileString("Setup", "Company", user_.company.c_str(), f);
        WritePrivateProfileString("Setup", "VoiceNumber", user_.voiceNumber.c_str(), f);
    }
    return failures;
}

// ---- Receive ------------------------------------------------------------------

ReceiveModel::ReceiveModel(FaxDevice* dev)
    : FaxPageModel(
          {
              Binding::deviceObject(kMode, kTypeEnum, 3153)
                  .withDefault(1)
                  .notifying()
                  .errorText(3035)
                  .unavailable()
                  .shownAs(sheets::ControlKind::None),
              Binding::deviceObject(kReduction, kTypeInteger, 3148)
                  .withDefault(0)
                  .notifying()
                  .errorText(3038)
                  .unavailable()
                  .shownAs(sheets::ControlKind::None),
              Binding::deviceObject(kPaper, kTypeEnum, 3140)
                  .withDefault(2)
                  .notifying()
                  .errorText(3040)
                  .unavailable()
                  .shownAs(sheets::ControlKind::None),
              Binding::deviceObject(kPoll, kTypeEnum, 3156)
                  .withDefault(1)
                  .notifying()
                  .errorText(3039)
                  .unavailable()
                  .shownAs(sheets::ControlKind::None),
          },
          dev) {}

void ReceiveModel::setManual(bool on) {
    edit(at(kMode), num(on ? 4 : 1));
}

// The stored number runs against the flag: 0 means reduce, 100 means leave the size alone.
void ReceiveModel::setReduce(bool on) {
    edit(at(kReduction), num(on ? 0 : 100));
}

int ReceiveModel::paperIndex() const {
    return indexOf(kPapers, number(kPaper));
}

void ReceiveModel::setPaperIndex(int i) {
    edit(at(kPaper), num(entry(kPapers, i)));
}

void ReceiveModel::setPoll(bool on) {
    edit(at(kPoll), num(on ? 2 : 1));
}

// Gives string numbers, not texts. Active forwarding takes precedence over the answering mode and
// has no second string.
ReceiveModel::Texts ReceiveModel::descriptions(const ForwardModel* forward, time_t now) const {
    if (forward && forward->active(now, true))
        return {3054, 0};
    return manual() ? Texts{3052, 3053} : Texts{3050, 3051};
}

void ReceiveModel::readAll(DeviceObjects& dox, const ReadFailurePrompt& prompt) {
    PageModel::readAll(dox, prompt);
    if (!dev_)
        return;
    // Without this setting on the device, value and read are made equal so that nothing counts as
    // changed, and apply skips it too.
    if (!showsAutoReduce()) {
        reduce_.value = reduce_.read = 1;
        reduce_.unavailable = false;
        return;
    }
    reduce_.load(*dev_, [this](LONG s) { return retryParam(reduce_.number, s, false); });
}

std::vector<WriteFailure> ReceiveModel::apply(DeviceObjects& dox) {
    auto failures = PageModel::apply(dox);
    if (dev_ && showsAutoReduce())
        reduce_.store(*dev_, [this](LONG s) { return retryParam(reduce_.number, s, true); });
    return failures;
}

// ---- Answering ----------------------------------------------------------------

AnsweringModel::AnsweringModel(FaxDevice* dev)
    : FaxPageModel(
          {
              Binding::deviceObject(kAnswer, kTypeEnum, 3235)
                  .withDefault(2)
                  .notifying()
                  .errorText(3042)
                  .unavailable()
                  .shownAs(sheets::ControlKind::None),
              Binding::deviceObject(kMinRings, kTypeInteger, 0)
                  .withDefault(1)
                  .errorText(3082)
                  .unavailable(),
              Binding::deviceObject(kMaxRings, kTypeInteger, 0)
                  .withDefault(1)
                  .errorText(3083)
                  .unavailable(),
              Binding::deviceObject(kRings, kTypeInteger, 3239)
                  .withDefault(1)
                  .notifying()
                  .errorText(3043)
                  .unavailable()
                  .shownAs(sheets::ControlKind::None),
              Binding::deviceObject(kPattern, kTypeCollection, 3241)
                  .withDefault(7)
                  .notifying()
                  .errorText(3045)
                  .unavailable()
                  .shownAs(sheets::ControlKind::None),
          },
          dev) {}

void AnsweringModel::setAutoAnswer(bool on) {
    edit(at(kAnswer), num(on ? 2 : 1));
}

int AnsweringModel::patternIndex() const {
    return indexOf(kRingPatterns, number(kPattern));
}

void AnsweringModel::setPatternIndex(int i) {
    edit(at(kPattern), num(entry(kRingPatterns, i)));
}

// Both limits are allowed values. With limits 1 and 9, typing 12 gives text 3089, caption 3088 and
// limit 9, which the page shows and then puts in the box.
AnsweringModel::Check AnsweringModel::checkRings(LONG typed) const {
    if (typed < minRings())
        return {false, 3087, 3086, minRings()};
    if (typed > maxRings())
        return {false, 3089, 3088, maxRings()};
    return {true};
}

bool AnsweringModel::setRings(LONG n) {
    if (!checkRings(n).ok)
        return false;
    edit(at(kRings), num(n));
    return true;
}

void AnsweringModel::onValue(size_t i, const DoxValue& v, bool failedRead) {
    // std::clamp is undefined when the lower limit is above the upper, hence the test before it.
    // The limits used are those held when the count arrives, so their bindings stand before it in
    // the list.
    DoxValue shown = v;
    // The count is kept within the limits the device gave.
    if (!failedRead && binding(i).object == kRings && minRings() <= maxRings())
        shown = num(std::clamp<int64_t>(v.number, minRings(), maxRings()));
    PageModel::onValue(i, shown, failedRead);
}

// The limits belong to the device and are never written; a count outside them is held back.
bool AnsweringModel::shouldWrite(size_t i) const {
    switch (binding(i).object) {
        case kMinRings:
        case kMaxRings:
            return false;
        case kRings:
            return checkRings(rings()).ok && isChanged(i);
        default:
            return isChanged(i);
    }
}

// ---- Forwarding ---------------------------------------------------------------

std::vector<uint8_t> encodeDate(time_t t) {
    // Seven bytes of local time: year since 1900, month from 1, day, weekday with Sunday as 1,
    // hour, minute, second. Wednesday 15 May 2024, 14:30:00, gives 124, 5, 15, 4, 14, 30, 0.
    std::tm tm{};
    localtime_r(&t, &tm);
    return {uint8_t(tm.tm_year),     uint8_t(tm.tm_mon + 1), uint8_t(tm.tm_mday),
            uint8_t(tm.tm_wday + 1), uint8_t(tm.tm_hour),    uint8_t(tm.tm_min),
            uint8_t(tm.tm_sec)};
}

time_t decodeDate(const std::vector<uint8_t>& b) {
    // Seven zero bytes, which stand for no date, fail here on month 0. The weekday byte is not
    // looked at.
    if (b.size() < 7 || b[1] < 1 || b[1] > 12 || b[2] < 1 || b[2] > 31)
        return -1;
    std::tm tm{};
    // Years up to 96 are 2000 and later.
    tm.tm_year = b[0] <= 96 ? b[0] + 100 : b[0];
    // Undoes the month offset of encodeDate. The year bytes 24 and 124 both mean 2024, while 97
    // means 1997.
    tm.tm_mon = b[1] - 1;
    tm.tm_mday = b[2];
    tm.tm_hour = b[4];
    tm.tm_min = b[5];
    tm.tm_sec = b[6];
    // Lets mktime find out whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    return mktime(&tm);
}

ForwardModel::ForwardModel(FaxDevice* dev)
    : FaxPageModel(
          {
              Binding::deviceObject(kNumber, kTypeText, 3184)
                  .withDefault(std::string())
                  .maxLength(kNumberLength)
                  .notifying()
                  .errorText(3034)
                  .unavailable()
                  .shownAs(sheets::ControlKind::None),
              Binding::deviceObject(kStart, kTypeBytes, 3105)
                  .withDefault(std::vector<uint8_t>(7, 0))
                  .notifying()
                  .errorText(3036)
                  .unavailable()
                  .shownAs(sheets::ControlKind::None),
              Binding::deviceObject(kStop, kTypeBytes, 3106)
                  .withDefault(std::vector<uint8_t>(7, 0))
                  .notifying()
                  .errorText(3037)
                  .unavailable()
                  .shownAs(sheets::ControlKind::None),
          },
          dev) {}

// Changes only the members; the bindings follow in apply.
void ForwardModel::set(bool on, std::string number, time_t start, time_t stop) {
    on_ = on;
    number_ = cut(std::move(number), kNumberLength);
    start_ = start;
    stop_ = stop;
}

// An empty result means no objection, and anything passes while forwarding is off. A stop equal to
// now, or equal to the start, is accepted.
ForwardModel::Check ForwardModel::check(time_t now) const {
    if (!on_)
        return {};
    if (!HeaderModel::faxNumberValid(number_))
        return {3093, 3092};
    if (stop_ < now)
        return {3095, 3094};
    if (start_ > stop_)
        return {3110, 3109};
    return {};
}

// Once the page has its controls, forwarding counts as active even before its start, as long as
// the period is valid and not over. Before that, the start must have been reached.
bool ForwardModel::active(time_t now, bool pageInitialised) const {
    if (pageInitialised)
        return on_ && stop_ >= now && start_ <= stop_;
    return on_ && start_ <= now;
}

// A number on the device means forwarding was set up there, and its period decides whether it is
// on. No number means off, and the entries come from the ini file.
void ForwardModel::readAll(DeviceObjects& dox, const ReadFailurePrompt& prompt) {
    PageModel::readAll(dox, prompt);
    const time_t now = clock();
    number_ = text(kNumber);
    if (!number_.empty()) {
        time_t start = isUnavailable(at(kStart)) ? -1 : decodeDate(value(at(kStart)).bytes);
        time_t stop = isUnavailable(at(kStop)) ? -1 : decodeDate(value(at(kStop)).bytes);
        // One bad date discards the stop: it becomes equal to the start, or both become now if the
        // start is bad.
        if (start < 0 || stop < 0) {
            start = start < 0 ? now : start;
            stop = start;
        }
        start_ = start;
        stop_ = stop;
        on_ = stop_ >= now && start_ <= stop_;
        return;
    }
    // Off: the last entries the user made.
    on_ = false;
    const std::string ini = dox.iniPath();
    number_ = cut(iniString("PhoneNumber", "", ini, "Fax Forwarding"), kNumberLength);
    // Accepts only a whole, non-negative decimal number; "12x" or a missing entry gives -1, which
    // the callers replace.
    auto seconds = [&](const char* key) -> time_t {
        const std::string s = iniString(key, "", ini, "Fax Forwarding");
        char* end = nullptr;
        const long long v = std::strtoll(s.c_str(), &end, 10);
        return s.empty() || *end != '\0' || v < 0 ? -1 : static_cast<time_t>(v);
    };
    start_ = seconds("StartTime");
    if (start_ < 0)
        start_ = now;
    stop_ = seconds("StopTime");
    if (stop_ < 0)
        stop_ = start_;
}

// When off, the entries are saved to the ini file and the device gets an empty number and zero
// dates, which readAll takes as off. When on, the members are copied to the bindings. The edits
// must come before PageModel::apply, which would otherwise not see them.
std::vector<WriteFailure> ForwardModel::apply(DeviceObjects& dox) {
    if (!on_) {
        const std::string ini = dox.iniPath();
        const char* f = ini.c_str();
        WritePrivateProfileString("Fax Forwarding", "PhoneNumber", number_.c_str(), f);
        WritePrivateProfileString("Fax Forwarding", "StartTime",
                                  std::to_string(static_cast<long>(start_)).c_str(), f);
        WritePrivateProfileString("Fax Forwarding", "StopTime",
                                  std::to_string(static_cast<long>(stop_)).c_str(), f);
        edit(at(kNumber), DoxValue::ofText(""));
        edit(at(kStart), DoxValue::ofBytes(std::vector<uint8_t>(7, 0)));
        edit(at(kStop), DoxValue::ofBytes(std::vector<uint8_t>(7, 0)));
    } else {
        edit(at(kNumber), DoxValue::ofText(number_));
        edit(at(kStart), DoxValue::ofBytes(encodeDate(start_)));
        edit(at(kStop), DoxValue::ofBytes(encodeDate(stop_)));
    }
    return PageModel::apply(dox);
}

}  // namespace pelx::fax
