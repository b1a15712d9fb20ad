// Resource module files: what the compiler writes the loader reads, and a
// damaged file is refused rather than read out of bounds.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cstring>
#include <fstream>

#include "pelx/resimage.h"
#include "pelx/resmodule.h"
#include "pelx/testing/isolatedtest.h"
#include "resformat.h"

namespace pelx::res {
namespace {

std::vector<uint8_t> bytesOf(std::string_view s) {
    return {s.begin(), s.end()};
}

// Packs the records back to back, each followed at once by its text with no terminator, so the
// length in the record is the sole mark of where the next one starts. kMenuPopup opens a level and
// kMenuEnd closes it, which puts "Top" beside "&File": two top-level items, the first with three
// children.
std::vector<uint8_t> menuBytes() {
    std::vector<uint8_t> out;
    auto add = [&](uint8_t kind, uint8_t flags, uint32_t id, std::string_view text) {
        ResMenuRecord r{kind, flags, static_cast<uint16_t>(text.size()), id};
        const auto* p = reinterpret_cast<const uint8_t*>(&r);
        out.insert(out.end(), p, p + sizeof r);
        out.insert(out.end(), text.begin(), text.end());
    };
    add(kMenuPopup, 0, 0, "&File");
    add(kMenuCommand, 0, 57601, "&Open...\tCtrl+O");
    add(kMenuSeparator, 0, 0, "");
    add(kMenuCommand, kMenuGrayed | kMenuChecked, 57665, "E&xit");
    add(kMenuEnd, 0, 0, "");
    add(kMenuCommand, 0, 100, "Top");
    return out;
}

// A BMP file begins with a 14-byte file header that a bitmap resource does not carry, so it is cut
// off and the data starts at the DIB's own info header.
std::vector<uint8_t> dibOf(const QImage& img) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return {bytes.begin() + 14, bytes.end()};
}

class ResModuleTest : public pelx::testing::IsolatedTest {
protected:
    std::string write(const std::vector<uint8_t>& bytes, const char* name = "mod.ENU") {
        const auto path = tempDir() / name;
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before the path reaches the loader.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    std::vector<uint8_t> sample() {
        QImage img(3, 2, QImage::Format_RGB32);
        img.fill(QColor(10, 200, 30));
        // One odd pixel at the right end of the lower row shows up an image loaded upside down or
        // mirrored, which a plain fill would hide.
        img.setPixelColor(2, 1, QColor(255, 0, 0));
        // String 3403 is listed twice and ahead of 12, so the tests can check both that the later
        // duplicate wins and that ids come back sorted.
        std::vector<ResItem> items{
            {PELX_RT_STRING, 3403, {}, bytesOf("Image Viewer")},
            {PELX_RT_STRING, 12, {}, bytesOf("Name=Value")},
            {PELX_RT_STRING, 3403, {}, bytesOf("Image Viewer (later wins)")},
            {PELX_RT_MENU, 3401, {}, menuBytes()},
            {PELX_RT_BITMAP, 3527, {}, dibOf(img)},
            {PELX_RT_RCDATA, 0, "SkinData", bytesOf("abc")},
        };
        return buildResFile(items, "ENU");
    }
};

TEST_F(ResModuleTest, StringsMenusBitmapsAndNamedData) {
    const HINSTANCE h = LoadResModuleFile(write(sample()).c_str());
    ASSERT_NE(h, 0u);
    char buf[64];
    EXPECT_EQ(LoadResString(h, 3403, buf, sizeof buf), 25);
    EXPECT_STREQ(buf, "Image Viewer (later wins)");
    char small[6];
    // Six bytes hold five characters and the terminator. The result counts what was copied, not
    // the 25 characters of the whole string.
    EXPECT_EQ(LoadResString(h, 3403, small, sizeof small), 5);
    EXPECT_STREQ(small, "Image");
    // An unknown id must also clear the buffer, which still holds the text of the first call here.
    EXPECT_EQ(LoadResString(h, 9999, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");

    std::vector<UINT> ids;
    forEachString(h, [&](UINT id, const std::string&) {
        ids.push_back(id);
        return true;
    });
    // Each id is reported once and in ascending order, whatever the order and duplicates of the
    // items given to the builder.
    EXPECT_EQ(ids, (std::vector<UINT>{12, 3403}));

    const auto menu = loadMenu(h, 3401);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->items.size(), 2u);
    const MenuItem& file = menu->items[0];
    EXPECT_EQ(file.kind, MenuItem::Kind::Popup);
    EXPECT_EQ(file.text, "&File");
    ASSERT_EQ(file.children.size(), 3u);
    EXPECT_EQ(file.children[0].id, 57601u);
    EXPECT_EQ(file.children[1].kind, MenuItem::Kind::Separator);
    EXPECT_TRUE(file.children[2].grayed);
    EXPECT_TRUE(file.children[2].checked);
    EXPECT_EQ(menu->items[1].id, 100u);

    const QImage img = loadBitmap(h, 3527);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(3, 2));
    EXPECT_EQ(img.pixelColor(2, 1), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(0, 0), QColor(10, 200, 30));
    EXPECT_TRUE(loadBitmap(h, 1).isNull());

    // The item was stored as "SkinData", so this lookup also checks that resource names match
    // without regard to case.
    const auto data = findResource(h, PELX_RT_RCDATA, std::string("skindata"));
    EXPECT_EQ(std::string(data.begin(), data.end()), "abc");

    EXPECT_TRUE(FreeResModule(h));
    EXPECT_FALSE(IsModuleHandle(h));
    EXPECT_EQ(LoadResString(h, 3403, buf, sizeof buf), 0);  // a stale handle finds nothing
    EXPECT_FALSE(FreeResModule(h));
}

TEST_F(ResModuleTest, OwnModuleHandleHasAPathAndNoResources) {
    const HINSTANCE own = GetModuleHandleForPath("/opt/pelx/pelvwr03");
    EXPECT_EQ(GetModuleHandleForPath("/opt/pelx/pelvwr03"), own);
    char path[64];
    // The length, 18, leaves out the terminator. Handle 0 gives length 0 below.
    EXPECT_EQ(GetModulePathOf(own, path, sizeof path), 18u);
    EXPECT_STREQ(path, "/opt/pelx/pelvwr03");
    char buf[8];
    EXPECT_EQ(LoadResString(own, 1, buf, sizeof buf), 0);
    // Unlike a handle from LoadResModuleFile, one made from a path stays valid after it is freed,
    // though the call still reports success.
    EXPECT_TRUE(FreeResModule(own));
    EXPECT_TRUE(IsModuleHandle(own));
    EXPECT_EQ(GetModulePathOf(0, path, sizeof path), 0u);
}

// Damaged files: each is refused whole.
struct Damage {
    const char* what;
    // Edits the bytes of a well-formed module in place, and may also shorten them.
    std::function<void(std::vector<uint8_t>&)> apply;
};
// GoogleTest finds this by its name and prints the case's label instead of the raw bytes of the
// struct.
void PrintTo(const Damage& c, std::ostream* os) {
    *os << c.what;
}
class DamagedModule : public ResModuleTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedModule, IsRefused) {
    // Each case starts from a module that loads, so a refusal can come only from the one change
    // applied to it.
    std::vector<uint8_t> bytes = sample();
    GetParam().apply(bytes);
    EXPECT_EQ(LoadResModuleFile(write(bytes).c_str()), 0u) << GetParam().what;
}

// Copies the value in the machine's byte order to any offset, aligned or not. The caller must keep
// at + 4 within the vector, as nothing checks it.
void setU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}
// The directory follows the header directly, so the cases below reach fields of its first entry by
// adding their offset to this.
constexpr size_t kFirstEntry = sizeof(ResFileHeader);

// The offsets near the top of the 32-bit range matter: 0xFFFFFFF0 plus a size of 16 wraps to 0, so
// a bounds check that adds in 32 bits would let such an entry pass.
const Damage kDamage[] = {
    {"empty file", [](auto& b) { b.clear(); }},
    {"truncated header", [](auto& b) { b.resize(10); }},
    {"wrong magic", [](auto& b) { b[0] = 'X'; }},
    {"wrong version", [](auto& b) { setU32(b, 8, 99); }},
    {"directory beyond the end", [](auto& b) { setU32(b, 20, 0xFFFFFFF0u); }},
    {"too many entries", [](auto& b) { setU32(b, 16, 0x10000000u); }},
    {"data offset beyond the end", [](auto& b) { setU32(b, kFirstEntry + 12, 0xFFFFFFF0u); }},
    {"data size beyond the end", [](auto& b) { setU32(b, kFirstEntry + 16, 0x7FFFFFFFu); }},
    {"truncated data", [](auto& b) { b.resize(b.size() - 3); }},
};
INSTANTIATE_TEST_SUITE_P(Table, DamagedModule, ::testing::ValuesIn(kDamage));

TEST_F(ResModuleTest, MalformedMenuIsRefusedNotRead) {
    std::vector<uint8_t> menu = menuBytes();
    // "Top" loses two of its three bytes while its record still gives the length as 3, so a parser
    // trusting the record would read past the end.
    menu.resize(menu.size() - 2);  // last record's text cut short
    std::vector<uint8_t> unbalanced;
    {
        ResMenuRecord r{kMenuPopup, 0, 0, 0};
        const auto* p = reinterpret_cast<const uint8_t*>(&r);
        unbalanced.assign(p, p + sizeof r);  // pop-up without end
    }
    const auto bytes =
        buildResFile({{PELX_RT_MENU, 1, {}, menu}, {PELX_RT_MENU, 2, {}, unbalanced}}, "ENU");
    const HINSTANCE h = LoadResModuleFile(write(bytes).c_str());
    // The module itself loads, because its directory is sound. The contents of a menu are judged
    // only when loadMenu parses them.
    ASSERT_NE(h, 0u);
    EXPECT_FALSE(loadMenu(h, 1));
    EXPECT_FALSE(loadMenu(h, 2));
    FreeResModule(h);
}

TEST_F(ResModuleTest, MissingFileAndNonModuleFile) {
    EXPECT_EQ(LoadResModuleFile((tempDir() / "none.ENU").c_str()), 0u);
    EXPECT_EQ(LoadResModuleFile(write(bytesOf("#!/bin/sh\necho not a module\n"), "prog").c_str()),
              0u);
    // A null path gives the same 0 as a missing file.
    EXPECT_EQ(LoadResModuleFile(nullptr), 0u);
}

}  // namespace
}  // namespace pelx::res
