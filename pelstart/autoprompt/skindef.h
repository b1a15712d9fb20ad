#pragma once
// The auto-prompt's skins as the product ini defines them: three skins
// (floating, horizontal, vertical), each a background and its hot spots, and
// the floating window's outline. Pure text parsing; nothing is loaded here.

#include <QPoint>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelx::autoprompt {

enum Skin { kFloating = 0, kHorizontal = 1, kVertical = 2, kNoSkin = 3 };

// "<kind>,<value>": kind 0 names a resource by number, kind 1 holds the text
// itself (or, for images, a file path).
struct ResourceRef {
    int kind = 1;
    std::string value;
    bool operator==(const ResourceRef&) const = default;
};
// nullopt for another kind or a missing value. A tab or newline ends the value.
std::optional<ResourceRef> parseResourceRef(std::string_view text);

// "<count> x y x y ...", blanks or commas between numbers. nullopt when the
// count is missing, below 3, or larger than the pairs that follow.
std::optional<std::vector<QPoint>> parsePolygon(std::string_view text);
// "x y", blanks or commas between.
std::optional<QPoint> parseLocation(std::string_view text);

// What a hot spot runs.
struct HotSpotCommand {
    enum class Kind { Function, Program };
    Kind kind = Kind::Function;
    std::string moduleKey;
    bool passWindow = false;
    bool passArgument = false;  // function form
    std::string function;       // function form
    std::string argument;       // function form, with passArgument
    std::string windowOption;   // program form, with passWindow
    std::string messageOption;  // program form, with passWindow
    std::string arguments;      // program form
};
std::optional<HotSpotCommand> parseCommand(std::string_view text);

struct HotSpotDef {
    ResourceRef toolTip;
    HotSpotCommand command;
    ResourceRef highlight;
    QPoint drawLoc;
    std::vector<QPoint> mouseCheck;
};
struct SkinDef {
    ResourceRef background;
    std::vector<HotSpotDef> hotSpots;
};
struct SkinSet {
    std::vector<QPoint> windowRegion;  // the floating window's outline
    std::array<SkinDef, 3> skins;
};

// Where the section's values come from: the raw value of a key (nullopt when
// missing), the value with the product's macros expanded, and the text of a
// string resource (kind 0 text references).
struct SkinSource {
    std::function<std::optional<std::string>(const std::string& key)> raw;
    std::function<std::optional<std::string>(const std::string& key)> expanded;
    std::function<std::optional<std::string>(unsigned id)> resourceText;
};

struct SkinReadResult {
    std::optional<SkinSet> skins;
    std::string error;  // which key is wrong and why, when skins is empty
};
SkinReadResult readSkinSet(const SkinSource& source);

// The source over a section of an ini file; resource texts from `resModule`.
SkinSource iniSkinSource(const std::string& iniPath, const std::string& section,
                         unsigned resModule);

char skinPrefix(int skin);

}  // namespace pelx::autoprompt
