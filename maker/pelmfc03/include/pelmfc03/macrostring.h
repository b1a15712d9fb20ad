#pragma once
// A text with names between dollar signs ("$ProdFullName$ Scanner"),
// expanded through a lookup the caller gives (the product configuration
// knows the names; this library does not). "$$" is one dollar sign; a name
// the lookup does not know, and a lone "$", stay as written.

#include <functional>
#include <optional>
#include <string>

class CMacroString {
public:
    using Lookup = std::function<std::optional<std::string>(const std::string& name)>;

    CMacroString() = default;
    explicit CMacroString(std::string text) : text_(std::move(text)) {}

    // Expands repeatedly (a value may hold names) up to `depth` rounds, so
    // that a value naming itself cannot loop.
    std::string Expand(const Lookup& lookup, int depth = 8) const;
    const std::string& Raw() const { return text_; }
    bool HasMacros() const;

private:
    std::string text_;
};
