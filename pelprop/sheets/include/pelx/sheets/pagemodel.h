#pragma once
// What a settings page holds, without a window: its table, the values shown,
// the values last read (to know what changed), and which objects could not
// be read. Pages derive from it only for what is special to them.

#include <functional>
#include <optional>
#include <vector>

#include "pelx/sheets/binding.h"
#include "pelx/sheets/deviceobjects.h"

namespace pelx::sheets {

struct ReadFailure {
    size_t index;
    const Binding& binding;
    LONG status;
};
// Answers a failed read: true reads the object again (Retry).
using ReadFailurePrompt = std::function<bool(const ReadFailure&)>;

struct WriteFailure {
    size_t index;
    LONG status;
};

class PageModel {
public:
    explicit PageModel(std::vector<Binding> table = {});
    virtual ~PageModel() = default;

    size_t size() const { return entries_.size(); }
    const Binding& binding(size_t i) const { return entries_.at(i).binding; }
    const DoxValue& value(size_t i) const { return entries_.at(i).value; }
    // The entry showing object `object` or key section/key.
    std::optional<size_t> indexOfObject(WORD object) const;
    std::optional<size_t> indexOfControl(int control) const;

    // True also without a table or for an index out of range.
    bool isUnavailable(size_t i) const;
    void markUnavailable(size_t i);

    // The user's edit; kept in the binding's limits. False when nothing changed.
    bool edit(size_t i, DoxValue v);
    // Entries whose value differs from the one read (or never read well).
    bool isChanged(size_t i) const;

    void enableNotifications(DeviceObjects& dox);
    // Reads every entry in order; a failed read (negative, not the cached
    // status) is offered to `prompt`, which may read it again.
    // Virtual for pages that read more than their table (device parameters,
    // other settings files) after it.
    virtual void readAll(DeviceObjects& dox, const ReadFailurePrompt& prompt);
    // Only the settings-file keys (device objects cannot be used).
    void readSettingsFile(DeviceObjects& dox);
    // A change reported by the device; false when no entry shows the object.
    bool notify(WORD object, const DoxValue& v);
    bool notify(WORD object, const RawRead& r);
    // Writes, in table order, what was changed or could not be read and
    // `shouldWrite` allows. Virtual for pages that write more than their table.
    virtual std::vector<WriteFailure> apply(DeviceObjects& dox);
    // Entries a page never writes, or only under its own conditions.
    virtual bool shouldWrite(size_t i) const { return isChanged(i); }

    // Called with each entry whose value was set (read, change, edit).
    std::function<void(size_t)> onValueChanged;

protected:
    // The handler of an entry's value; `failed` is the read's outcome. The
    // base stores the value and the flag; pages add what is special.
    virtual void onValue(size_t i, const DoxValue& v, bool failed);

private:
    struct Entry {
        Binding binding;
        DoxValue value;
        DoxValue read;  // the device's value when last read or reported
        bool unavailable;
        bool everRead = false;
    };
    void set(size_t i, const DoxValue& v, bool failed);
    DoxValue readIni(const std::string& path, const Binding& b) const;
    bool writeIni(const std::string& path, const Binding& b, const DoxValue& v) const;

    std::vector<Entry> entries_;
};

}  // namespace pelx::sheets
