#pragma once
// The fax settings pages without their windows: each page's table of device
// objects, how values map to the page's controls, its limits and checks, and
// what it reads and writes beyond the table.

#include <ctime>
#include <functional>
#include <string>

#include "pelx/fax/faxdevice.h"
#include "pelx/sheets/pagemodel.h"

namespace pelx::fax {

using sheets::DeviceObjects;
using sheets::DoxValue;
using sheets::ReadFailurePrompt;
using sheets::WriteFailure;

// A device-interface parameter a page shows: its value, the value read, and
// whether the read failed. Written when it changed or could not be read.
struct DeviceParam {
    DWORD number = 0;
    LONG value = 0, read = 0;
    bool unavailable = true;
    // Reads; a failure (negative, not the off-line status) goes to `retry`,
    // which answers whether to read again.
    void load(FaxDevice& dev, const std::function<bool(LONG)>& retry);
    bool store(FaxDevice& dev, const std::function<bool(LONG)>& retry);
};

// Asked when a parameter cannot be read or written; true tries again.
using ParamPrompt = std::function<bool(DWORD number, LONG status, bool writing)>;

class FaxPageModel : public sheets::PageModel {
public:
    FaxPageModel(std::vector<sheets::Binding> table, FaxDevice* dev)
        : PageModel(std::move(table)), dev_(dev) {}
    void setDevice(FaxDevice* dev) { dev_ = dev; }
    ParamPrompt paramPrompt;

protected:
    size_t at(WORD object) const { return *indexOfObject(object); }
    int64_t number(WORD object) const { return value(at(object)).number; }
    std::string text(WORD object) const { return value(at(object)).text; }
    bool retryParam(DWORD n, LONG status, bool writing) const {
        return paramPrompt && paramPrompt(n, status, writing);
    }
    FaxDevice* dev_;
};

// ---- Send fax ----------------------------------------------------------------

class QualityModel : public FaxPageModel {
public:
    explicit QualityModel(FaxDevice* dev = nullptr);
    static constexpr WORD kResolution = 65, kLevel = 64, kPhoto = 66;

    int resolutionIndex() const;  // 0-2
    void setResolutionIndex(int i);
    int levelIndex() const;  // 0-4
    void setLevelIndex(int i);
    // Photo mode forces the third resolution.
    bool photo() const { return number(kPhoto) == 2; }
    void setPhoto(bool on);
    bool errorCorrection() const { return ecm_.value != 0; }
    void setErrorCorrection(bool on) { ecm_.value = on ? 1 : 0; }
    const DeviceParam& errorCorrectionParam() const { return ecm_; }

    void readAll(DeviceObjects& dox, const ReadFailurePrompt& prompt) override;
    std::vector<WriteFailure> apply(DeviceObjects& dox) override;

    static std::vector<uint8_t> resolutionBytes(int index);

protected:
    void onValue(size_t i, const DoxValue& v, bool failed) override;

private:
    DeviceParam ecm_{kParmErrorCorrection, 1, 1};
};

class DialingModel : public FaxPageModel {
public:
    explicit DialingModel(FaxDevice* dev = nullptr);
    static constexpr WORD kRedial = 61, kDialMode = 55, kAutoRedial = 45, kRedialCount = 59,
                          kPrefix = 41;
    static constexpr int kPrefixLength = 35;

    bool redialBusy() const { return number(kRedial) & 1; }
    bool redialNoAnswer() const { return number(kRedial) & 2; }
    void setRedial(bool busy, bool noAnswer);
    bool pulse() const { return number(kDialMode) == 2; }
    void setPulse(bool on);
    bool autoRedial() const { return number(kAutoRedial) == 2; }
    void setAutoRedial(bool on);
    std::string prefix() const { return text(kPrefix); }
    void setPrefix(const std::string& p);
    // The counts shown beside the redial boxes (0: box unchecked, no text).
    LONG busyCount() const;
    LONG noAnswerCount() const;
    bool showsAutoRedial() const { return info(kInfoAutoRedial) == 1; }
    bool showsPrefix() const { return info(kInfoDialPrefix) == 1; }

    void readAll(DeviceObjects& dox, const ReadFailurePrompt& prompt) override;
    bool shouldWrite(size_t i) const override;

private:
    LONG info(int item) const { return dev_ ? dev_->info(item) : 0; }
    LONG busyRetries_ = 0;
};

class HeaderModel : public FaxPageModel {
public:
    explicit HeaderModel(FaxDevice* dev = nullptr);
    static constexpr WORD kHeader = 32, kFaxNumber = 31;
    static constexpr int kHeaderLength = 25, kFaxNumberLength = 20;
    struct User {
        std::string name, faxNumber, company, voiceNumber;
    };
    static constexpr int kUserNameLength = 65, kUserFaxLength = 50, kCompanyLength = 64,
                         kVoiceLength = 50;

    std::string header() const { return text(kHeader); }
    std::string faxNumber() const { return text(kFaxNumber); }
    void setHeader(const std::string& h);
    void setFaxNumber(const std::string& n);
    const User& user() const { return user_; }
    void setUser(User u);
    // The page may be left: the fax number has a character other than a blank.
    static bool faxNumberValid(const std::string& n);

    void readAll(DeviceObjects& dox, const ReadFailurePrompt& prompt) override;
    std::vector<WriteFailure> apply(DeviceObjects& dox) override;
    bool shouldWrite(size_t i) const override;

private:
    User user_;
};

// ---- Receive fax ---------------------------------------------------------------

class ForwardModel;

class ReceiveModel : public FaxPageModel {
public:
    explicit ReceiveModel(FaxDevice* dev = nullptr);
    static constexpr WORD kMode = 35, kReduction = 34, kPaper = 103, kPoll = 54;

    bool manual() const { return number(kMode) == 4; }
    void setManual(bool on);
    bool reduce() const { return number(kReduction) == 0; }
    void setReduce(bool on);
    int paperIndex() const;
    void setPaperIndex(int i);
    bool poll() const { return number(kPoll) == 2; }
    void setPoll(bool on);
    bool showsAutoReduce() const { return !dev_ || dev_->info(kInfoNoReduce) == 0; }
    bool autoReduce() const { return reduce_.value != 0; }
    void setAutoReduce(bool on) { reduce_.value = on ? 1 : 0; }

    // The two description texts (string numbers, 0: the forwarding number).
    struct Texts {
        UINT first, second;
    };
    Texts descriptions(const ForwardModel* forward, time_t now) const;

    void readAll(DeviceObjects& dox, const ReadFailurePrompt& prompt) override;
    std::vector<WriteFailure> apply(DeviceObjects& dox) override;

private:
    DeviceParam reduce_{kParmReduce, 1, 1};
};

class AnsweringModel : public FaxPageModel {
public:
    explicit AnsweringModel(FaxDevice* dev = nullptr);
    static constexpr WORD kAnswer = 46, kMinRings = 49, kMaxRings = 50, kRings = 48, kPattern = 51;

    bool autoAnswer() const { return number(kAnswer) == 2; }
    void setAutoAnswer(bool on);
    LONG rings() const { return static_cast<LONG>(number(kRings)); }
    LONG minRings() const { return static_cast<LONG>(number(kMinRings)); }
    LONG maxRings() const { return static_cast<LONG>(number(kMaxRings)); }
    int patternIndex() const;
    void setPatternIndex(int i);

    // The count typed: accepted, or refused with a box and reset.
    struct Check {
        bool ok;
        UINT text = 0, caption = 0;  // the box, its text formatted with (value, limit)
        LONG limit = 0;              // the edit is reset to it
    };
    Check checkRings(LONG typed) const;
    // Only a count within the limits.
    bool setRings(LONG n);

    bool shouldWrite(size_t i) const override;

protected:
    void onValue(size_t i, const DoxValue& v, bool failed) override;
};

// Dates as the device keeps them (7 bytes, local time).
std::vector<uint8_t> encodeDate(time_t t);
// -1 when the bytes are no date.
time_t decodeDate(const std::vector<uint8_t>& b);

class ForwardModel : public FaxPageModel {
public:
    explicit ForwardModel(FaxDevice* dev = nullptr);
    static constexpr WORD kNumber = 69, kStart = 67, kStop = 68;
    static constexpr int kNumberLength = 50;

    bool on() const { return on_; }
    std::string forwardNumber() const { return number_; }
    time_t start() const { return start_; }
    time_t stop() const { return stop_; }
    void set(bool on, std::string number, time_t start, time_t stop);

    // The check when leaving the page: 0 passes, else the box (text, caption).
    struct Check {
        UINT text = 0, caption = 0;
    };
    Check check(time_t now) const;
    // Forwarding active, as the receive page describes it.
    bool active(time_t now, bool pageInitialised) const;

    std::function<time_t()> clock = [] { return std::time(nullptr); };

    void readAll(DeviceObjects& dox, const ReadFailurePrompt& prompt) override;
    std::vector<WriteFailure> apply(DeviceObjects& dox) override;

private:
    bool on_ = false;
    std::string number_;
    time_t start_ = 0, stop_ = 0;
    bool deviceNumber_ = false;  // the number came from the device
};

}  // namespace pelx::fax
