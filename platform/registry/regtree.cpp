/*
 * Implements a tree of named keys whose lookups ignore case, each key owning its sub keys and
 * values. Every lookup folds the given name first and compares it with the folded form stored
 * beside the original spelling. Sub keys stay sorted by that folded form, so finding and inserting
 * share one binary search, while values keep creation order and are searched linearly.
 * normaliseData stands apart from the tree and completes missing string terminators.
 */
#include "regtree.h"

#include <algorithm>

#include "casefold.h"
#include "pelx/registry.h"

namespace pelx::registry {

// folded_ is built from name_, not from the emptied parameter, which works because name_ is
// declared before folded_ in the class.
Key::Key(std::string name) : name_(std::move(name)), folded_(foldName(name_)) {}

Key* Key::child(std::string_view name) const {
    const std::string f = foldName(name);
    auto it = std::lower_bound(children_.begin(), children_.end(), f,
                               [](const auto& k, const std::string& v) { return k->folded_ < v; });
    return (it != children_.end() && (*it)->folded_ == f) ? it->get() : nullptr;
}

Key* Key::addChild(std::string_view name, bool* created) {
    const std::string f = foldName(name);
    auto it = std::lower_bound(children_.begin(), children_.end(), f,
                               [](const auto& k, const std::string& v) { return k->folded_ < v; });
    if (it != children_.end() && (*it)->folded_ == f) {
        if (created)
            *created = false;
        return it->get();
    }
    if (created)
        *created = true;
    // Inserting at the search position keeps the order that child() relies on. Keys are held by
    // pointer, so a returned Key* survives later insertions beside it.
    return children_.insert(it, std::make_unique<Key>(std::string(name)))->get();
}

bool Key::removeChild(std::string_view name) {
    const std::string f = foldName(name);
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const auto& k) { return k->folded_ == f; });
    if (it == children_.end())
        return false;
    children_.erase(it);
    return true;
}

const StoredValue* Key::value(std::string_view name) const {
    const std::string f = foldName(name);
    for (const auto& v : values_)
        if (v.folded == f)
            return &v;
    return nullptr;
}

bool Key::setValue(std::string_view name, DWORD type, std::vector<BYTE> data) {
    const std::string f = foldName(name);
    for (auto& v : values_) {
        if (v.folded != f)
            continue;
        if (v.type == type && v.data == data)
            return false;
        v.type = type;
        v.data = std::move(data);
        return true;
    }
    values_.push_back({std::string(name), f, type, std::move(data)});
    return true;
}

bool Key::removeValue(std::string_view name) {
    const std::string f = foldName(name);
    auto it =
        std::find_if(values_.begin(), values_.end(), [&](const auto& v) { return v.folded == f; });
    if (it == values_.end())
        return false;
    values_.erase(it);
    return true;
}

std::vector<BYTE> normaliseData(DWORD type, std::vector<BYTE> data) {
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        if (data.empty() || data.back() != 0)
            data.push_back(0);
    } else if (type == REG_MULTI_SZ) {
        // Each of the last two bytes must be zero: "ab" gains two NULs, "ab\0" gains one, and
        // empty data becomes two NULs.
        while (data.size() < 2 || data[data.size() - 1] != 0 || data[data.size() - 2] != 0)
            data.push_back(0);
    }
    return data;
}

}  // namespace pelx::registry
