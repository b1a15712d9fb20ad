/*
 * Holds the built-in table and one atomic module handle. text() loads the handle at every call, so
 * a newly set module counts from the next lookup on.
 */
#include "texts.h"

#include <atomic>
#include <optional>
#include <string>

namespace pelx::sif {
namespace {

std::atomic<HINSTANCE> gModule{0};

struct BuiltIn {
    UINT id;
    const char* text;
};
constexpr BuiltIn kBuiltIn[] = {
#include "pelx/resid/pelsif03_texts.inc"
};

}  // namespace

const char* builtInText(UINT id) {
    for (const BuiltIn& b : kBuiltIn)
        if (b.id == id)
            return b.text;
    return "";
}

QString text(UINT id) {
    if (const HINSTANCE m = gModule.load()) {
        // An empty string in the module counts as missing, and the built-in text is used.
        if (std::optional<std::string> s = pelx::res::loadString(m, id); s && !s->empty())
            return QString::fromStdString(*s);
    }
    return QString::fromUtf8(builtInText(id));
}

void setTextModule(HINSTANCE module) {
    gModule.store(module);
}

}  // namespace pelx::sif
