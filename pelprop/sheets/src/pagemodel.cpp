/*
 * Holds, for each binding of a page, the current value, the one last read or written, and whether
 * it is available. Readings and change reports come in through set(), and the user's edits through
 * edit(); both limit the value with constrain() and can call onValueChanged. apply() sends out the
 * rows that shouldWrite() picks and then treats what it wrote as read.
 */
#include "pelx/sheets/pagemodel.h"

#include <charconv>

#include "pelx/profile.h"

namespace pelx::sheets {

PageModel::PageModel(std::vector<Binding> table) {
    entries_.reserve(table.size());
    for (auto& b : table) {
        Entry e{b, constrain(b, b.defaultValue), {}, b.startUnavailable};
        e.read = e.value;
        entries_.push_back(std::move(e));
    }
}

std::optional<size_t> PageModel::indexOfObject(WORD object) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].binding.object == object)
            return i;
    return std::nullopt;
}

std::optional<size_t> PageModel::indexOfControl(int control) const {
    // A control number of 0 means that the row has no control, so it never matches.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (control != 0 && entries_[i].binding.control == control)
            return i;
    return std::nullopt;
}

bool PageModel::isUnavailable(size_t i) const {
    return i >= entries_.size() || entries_[i].unavailable;
}

void PageModel::markUnavailable(size_t i) {
    if (i < entries_.size())
        entries_[i].unavailable = true;
}

bool PageModel::edit(size_t i, DoxValue v) {
    Entry& e = entries_.at(i);
    // The comparison comes after limiting. With limits 1 to 10 and a present value of 10, an edit
    // to 15 becomes 10, so nothing changes and no callback runs.
    v = constrain(e.binding, std::move(v));
    if (v == e.value)
        return false;
    e.value = std::move(v);
    if (onValueChanged)
        onValueChanged(i);
    return true;
}

bool PageModel::isChanged(size_t i) const {
    const Entry& e = entries_.at(i);
    // An unread row counts as changed because its value is only the default, and an unavailable
    // one because the device's value is unknown.
    return e.unavailable || !e.everRead || e.value != e.read;
}

void PageModel::onValue(size_t i, const DoxValue& v, bool failed) {
    Entry& e = entries_[i];
    // A failure only marks the row and keeps its last value; the next good reading clears the
    // mark.
    e.unavailable = failed;
    if (failed)
        return;
    e.value = constrain(e.binding, v);
    e.read = e.value;
    e.everRead = true;
}

void PageModel::set(size_t i, const DoxValue& v, bool failed) {
    onValue(i, v, failed);
    if (onValueChanged)
        onValueChanged(i);
}

void PageModel::enableNotifications(DeviceObjects& dox) {
    for (const Entry& e : entries_)
        if (e.binding.isObject() && e.binding.notify)
            dox.enableNotification(e.binding.object);
}

void PageModel::readAll(DeviceObjects& dox, const ReadFailurePrompt& prompt) {
    const std::string ini = entries_.empty() ? std::string() : dox.iniPath();
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Binding& b = entries_[i].binding;
        if (!b.isObject()) {
            // Without a settings file path the row keeps its default and is not marked as read.
            if (!ini.empty())
                set(i, readIni(ini, b), false);
            continue;
        }
        // The outcome is stored before the prompt is asked, so the page can already show the row
        // as unavailable. The read is repeated for as long as the prompt returns true; an empty
        // prompt means a single try.
        for (;;) {
            const RawRead r = dox.read(b.object);
            set(i, r.value(b.type), r.failed());
            if (!r.failed() || !prompt || !prompt({i, b, r.status}))
                break;
        }
    }
}

void PageModel::readSettingsFile(DeviceObjects& dox) {
    std::string ini;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].binding.isObject())
            continue;
        // The path is asked for when the first settings file row turns up, so a page of device
        // objects alone never needs one.
        if (ini.empty())
            ini = dox.iniPath();
        if (!ini.empty())
            set(i, readIni(ini, entries_[i].binding), false);
    }
}

bool PageModel::notify(WORD object, const DoxValue& v) {
    const auto i = indexOfObject(object);
    if (!i)
        return false;
    set(*i, v, false);
    return true;
}

bool PageModel::notify(WORD object, const RawRead& r) {
    const auto i = indexOfObject(object);
    if (!i)
        return false;
    set(*i, r.value(entries_[*i].binding.type), false);
    return true;
}

// One refused write does not hold up the rest: it is recorded with its row number and the loop
// goes on. The refused row keeps its old read value, so an edit to it still counts as changed.
std::vector<WriteFailure> PageModel::apply(DeviceObjects& dox) {
    std::vector<WriteFailure> failures;
    std::string ini;
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (!shouldWrite(i))
            continue;
        LONG status = 0;
        if (e.binding.isObject()) {
            status = dox.write(e.binding.object, e.binding.type, e.value);
        } else {
            if (ini.empty())
                ini = dox.iniPath();
            // The yes or no of writeIni() is mapped to a status, so that the test below serves
            // both kinds of row.
            status = writeIni(ini, e.binding, e.value) ? 1 : -1;
        }
        // The off-line device's status counts as written, as for reads.
        if (status < 0 && status != kStatusCached) {
            failures.push_back({i, status});
            continue;
        }
        e.read = e.value;
        e.unavailable = false;
        e.everRead = true;
    }
    return failures;
}

DoxValue PageModel::readIni(const std::string& path, const Binding& b) const {
    const std::string def =
        b.type == kTypeText ? b.defaultValue.text : std::to_string(b.defaultValue.number);
    const std::string text = pelx::profile::readString(path, b.section, b.key, def);
    if (b.type == kTypeText)
        return DoxValue::ofText(text);
    int64_t n = b.defaultValue.number;
    // On text that does not start with a number, or on overflow, from_chars() leaves n alone and
    // the default stands; "12abc" gives 12.
    std::from_chars(text.data(), text.data() + text.size(), n);
    return DoxValue::ofNumber(n);
}

bool PageModel::writeIni(const std::string& path, const Binding& b, const DoxValue& v) const {
    if (path.empty())
        return false;
    const std::string text = b.type == kTypeText ? v.text : std::to_string(v.number);
    return pelx::profile::writeString(path, b.section, b.key, text);
}

}  // namespace pelx::sheets
