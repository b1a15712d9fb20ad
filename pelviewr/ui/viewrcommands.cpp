/*
 * Keeps one list of view command factories in registration order; registering a null factory or
 * one already listed changes nothing.
 */
#include "viewrcommands.h"

#include <algorithm>

namespace {
std::vector<ViewCommandFactory>& factories() {
    static std::vector<ViewCommandFactory> list;
    return list;
}
}  // namespace

void RegisterViewCommands(ViewCommandFactory factory) {
    auto& list = factories();
    if (factory && std::find(list.begin(), list.end(), factory) == list.end())
        list.push_back(factory);
}

const std::vector<ViewCommandFactory>& RegisteredViewCommands() {
    return factories();
}
