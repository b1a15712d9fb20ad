#pragma once
// Cases of a parameterised table printed by their name, in test names and
// failure messages, rather than as raw bytes. In the namespace of a case
// struct that has a `name` or `label` member:
//
//     using pelx::testing::PrintTo;
//
// (a case without one gets a PrintTo of its own beside it).

#include <concepts>
#include <ostream>
#include <string_view>

namespace pelx::testing {

template <class T>
concept NamedCase = requires(const T& c) {
    { c.name } -> std::convertible_to<std::string_view>;
};
template <class T>
concept LabelledCase = requires(const T& c) {
    { c.label } -> std::convertible_to<std::string_view>;
};

template <class T>
requires NamedCase<T> || LabelledCase<T>
void PrintTo(const T& c, std::ostream* os) {
    if constexpr (NamedCase<T>)
        *os << std::string_view(c.name);
    else
        *os << std::string_view(c.label);
}

}  // namespace pelx::testing
