// The fax scan request's bytes, the viewer's arguments when it is done, the
// web pages that may be opened and the dialogs' remembered folders.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "pelx/profile.h"
#include "pelx/prop/choosefile.h"
#include "pelx/prop/faxscanrequest.h"
#include "pelx/prop/webpages.h"
#include "pelx/testing/isolatedtest.h"

namespace {

namespace fs = std::filesystem;
using namespace pelx::prop;

// Copies the bytes out because fields may lie at unaligned offsets, such as the 32-bit one at 630,
// where a cast pointer could not be read portably.
template <class T>
T at(const VDIFAXSCANREQUEST& r, size_t offset) {
    T v{};
    std::memcpy(&v, reinterpret_cast<const char*>(&r) + offset, sizeof v);
    return v;
}
// Points into the request itself, so the result is valid only as long as r is.
const char* textAt(const VDIFAXSCANREQUEST& r, size_t offset) {
    return reinterpret_cast<const char*>(&r) + offset;
}

// Checks fields by byte offset rather than by member, so that a reordered or padded structure
// fails even if its members still hold the right values.
TEST(FaxScanRequest, TheBytesOfTheRequest) {
    const auto r =
        makeFaxScanRequest("Quarterly report", "/opt/pelx/libpelprp03.so", "/tmp/SFFa1b2c3");
    ASSERT_TRUE(r);
    // 658 is not a multiple of 4, so padding the structure to 32-bit alignment would already break
    // this.
    static_assert(sizeof *r == 658);
    EXPECT_EQ(at<uint32_t>(*r, 0), 0u);
    EXPECT_EQ(at<uint32_t>(*r, 4), 0u);
    // The text travels as the device library's token, never as an address.
    EXPECT_EQ(at<uint32_t>(*r, 8), vdiTextToken("Quarterly report"));
    EXPECT_NE(at<uint32_t>(*r, 8), 0u);
    // "Quarterly report" has 16 characters; the length also counts the terminating zero.
    EXPECT_EQ(at<uint16_t>(*r, 12), 17);
    EXPECT_STREQ(textAt(*r, 14), "/opt/pelx/libpelprp03.so");
    EXPECT_STREQ(textAt(*r, 298), "_PROP_FinishFaxScan@20");
    EXPECT_STREQ(textAt(*r, 344), "/tmp/SFFa1b2c3");
    EXPECT_EQ(at<uint16_t>(*r, 624), 0);
    EXPECT_EQ(at<uint16_t>(*r, 626), 0);
    EXPECT_EQ(at<uint16_t>(*r, 628), 11);
    EXPECT_EQ(at<uint32_t>(*r, 630), 0u);
    EXPECT_EQ(at<uint16_t>(*r, 634), 24);
    EXPECT_EQ(at<uint16_t>(*r, 636), 1);
    EXPECT_EQ(at<uint16_t>(*r, 638), 200);
    EXPECT_EQ(at<uint16_t>(*r, 640), 50);
    // The last 16 bytes, 642 to 657, must be zero rather than left over from memory.
    for (size_t i = 642; i < 658; ++i)
        EXPECT_EQ(at<uint8_t>(*r, i), 0) << i;

    // A module path that is too long makes the whole request fail; it is not cut short.
    EXPECT_FALSE(makeFaxScanRequest("x", std::string(280, 'm'), "/tmp/f"));
    // A null text is allowed and gives token 0 and length 0, with no terminator counted.
    const auto none = makeFaxScanRequest(nullptr, "/m", "/tmp/f");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->dwText, 0u);
    EXPECT_EQ(none->wTextLength, 0);
}

// The file exists as soon as its name is returned, which is why the test has to remove both.
TEST(FaxScanRequest, ANewFaxFileIsMadeForEachScan) {
    const std::string a = newFaxFile(), b = newFaxFile();
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(fs::path(a).filename().string().rfind("SFF", 0), 0u);
    EXPECT_TRUE(fs::exists(a));
    fs::remove(a);
    fs::remove(b);
}

// The quotes of the pattern group words but don't reach the viewer, while quotes, spaces and shell
// characters inside the texts pass through unchanged.
TEST(FinishFaxScan, EachTextIsOneArgument) {
    const std::string pattern = "\"%s\" -r -t \"%s\"";
    const auto args = finishViewerArguments(pattern, "/tmp/SFF 1.dcx", "a \"b\" $(rm -rf x); c");
    ASSERT_TRUE(args);
    EXPECT_EQ(*args,
              (std::vector<std::string>{"/tmp/SFF 1.dcx", "-r", "-t", "a \"b\" $(rm -rf x); c"}));
    // Too long for a command line, or a template that does not take two texts.
    EXPECT_FALSE(finishViewerArguments(pattern, "/tmp/f", std::string(600, 'x')));
    EXPECT_FALSE(finishViewerArguments("%s %s %s", "a", "b"));
    EXPECT_FALSE(finishViewerArguments("%s", "a", "b"));
    // A "%s" inside a text is not filled again.
    EXPECT_EQ(finishViewerArguments("%s %s", "%s", "t"), (std::vector<std::string>{"%s", "t"}));
}

TEST(WebPages, OnlyWebAddressesAreOpened) {
    for (const char* ok : {"http://example.com", "https://www.example.com/pellora/support?x=1",
                           "HTTPS://example.com"})
        EXPECT_TRUE(isWebAddress(ok)) << ok;
    // The list covers other schemes, bare paths, a missing host, a space inside the address and an
    // option placed before it.
    for (const char* bad :
         {"", "file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "ftp://example.com",
          "https://", "https:///x", "http://a b", "mailto:x@example.com", "-e http://example.com"})
        EXPECT_FALSE(isWebAddress(bad)) << bad;
}

// Keeps the ini file in the test's own temporary folder.
class ProductIni : public pelx::testing::IsolatedTest {
protected:
    std::string ini() const { return (tempDir() / "prod.ini").string(); }
};

TEST_F(ProductIni, WebPageValues) {
    std::ofstream(ini()) << "[WebPages]\nPELX_HomePage=https://www.example.com/pellora\n"
                            "MV_Supplies=/usr/bin/xterm\n";
    EXPECT_EQ(webPageAddress(ini(), "PELX_HomePage"), "https://www.example.com/pellora");
    // The lookup alone would return this path, as it doesn't judge the value; the address check in
    // openWebPage is what refuses it.
    EXPECT_FALSE(openWebPage(ini(), "MV_Supplies")) << "a program is never started";
    EXPECT_FALSE(openWebPage(ini(), "Missing"));
    EXPECT_FALSE(webPageAddress("", "PELX_HomePage"));
}

TEST_F(ProductIni, TheFirstChoiceStartsInTheImageFolderLaterOnesWhereTheLastWas) {
    std::ofstream(ini()) << "[Software Settings]\nPromptNoCreate=0\n";
    EXPECT_EQ(initialFolder(ini(), "OpenScanDirectory", "/data/Images"), "/data/Images");
    // A file path goes in and only its folder is kept: "/home/u/Scans/page.tif" becomes
    // "/home/u/Scans". The key separates the dialogs, so OpenPrintDirectory still falls back to
    // the folder passed in.
    ASSERT_TRUE(rememberFolder(ini(), "OpenScanDirectory", "/home/u/Scans/page.tif"));
    EXPECT_EQ(initialFolder(ini(), "OpenScanDirectory", "/data/Images"), "/home/u/Scans");
    EXPECT_EQ(initialFolder(ini(), "OpenPrintDirectory", "/data/Images"), "/data/Images")
        << "each dialog has its own folder";
}

}  // namespace
