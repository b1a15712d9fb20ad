#pragma once
// The registry held in memory: a tree of keys, each with its values in the
// order they were created and its sub keys sorted as the system enumerates
// them (by upper-cased name). Lines of the file that could not be read are
// kept with the key they were found in so that a rewrite does not lose them.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pelx/wintypes.h"

namespace pelx::registry {

struct StoredValue {
    std::string name;  // "" is the default (unnamed) value
    std::string folded;
    DWORD type = 0;
    std::vector<BYTE> data;
};

class Key {
public:
    Key() : Key(std::string()) {}
    explicit Key(std::string name);

    const std::string& name() const { return name_; }
    const std::string& folded() const { return folded_; }

    // Sub keys, in enumeration order.
    const std::vector<std::unique_ptr<Key>>& children() const { return children_; }
    Key* child(std::string_view name) const;
    // The existing child of that name, or a new one.
    Key* addChild(std::string_view name, bool* created = nullptr);
    bool removeChild(std::string_view name);

    // Values, in creation order.
    const std::vector<StoredValue>& values() const { return values_; }
    const StoredValue* value(std::string_view name) const;
    // Sets (replacing data and type, keeping the stored name's case);
    // returns false when the value already held exactly this.
    bool setValue(std::string_view name, DWORD type, std::vector<BYTE> data);
    bool removeValue(std::string_view name);

    // Lines found in this key's section that were not understood.
    std::vector<std::string>& unreadLines() { return unread_; }
    const std::vector<std::string>& unreadLines() const { return unread_; }

private:
    std::string name_;
    std::string folded_;
    std::vector<std::unique_ptr<Key>> children_;
    std::vector<StoredValue> values_;
    std::vector<std::string> unread_;
};

// Brings string data into the stored form: REG_SZ and REG_EXPAND_SZ end in one
// NUL, REG_MULTI_SZ in two, so that a reader always gets terminated text.
std::vector<BYTE> normaliseData(DWORD type, std::vector<BYTE> data);

}  // namespace pelx::registry
