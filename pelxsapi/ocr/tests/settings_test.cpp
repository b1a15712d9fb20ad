/*
 * Runs the OCR settings calls against a test installation and checks both what they answer and
 * what they leave in the ini file. Each test first picks the installation's language with
 * install(), then either reads and sets choices for client 7 or asks whether an engine is
 * available. The stored value is read back separately through ini(), so an answer that was never
 * written shows up. Replacing the device services changes which product ini the calls find.
 */
#include <gtest/gtest.h>

#include "ocrfixture.h"
#include "pelx/ocr/ocrhandoff.h"
#include "pelx/ocr/ocrtables.h"
#include "pelx/profile.h"
#include "pelx/registry.h"

#include <cstring>
#include <tuple>

namespace {

using namespace pelx::ocr;

class SettingsTest : public pelx::ocr::testing::OcrTest {
protected:
    // The "<missing>" default tells an absent key from one stored with an empty value.
    std::string ini(const char* key) {
        return pelx::profile::readString(productIni().string(), "OCR", key, "<missing>");
    }
};

TEST_F(SettingsTest, MissingLanguageComesFromTheInstallationAndIsWritten) {
    install("DEU");
    ASSERT_EQ(ini("Ocr Language"), "<missing>");
    char buf[8] = "x";
    EXPECT_GT(getOcrLanguage(7, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "2");
    EXPECT_EQ(ini("Ocr Language"), "2");

    // A stored choice wins over the installation's language.
    EXPECT_EQ(setOcrLanguage(7, 10), kOk);
    EXPECT_GT(getOcrLanguage(7, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "10");
    char tiny[2];
    getOcrLanguage(7, tiny, sizeof tiny);
    // Two bytes hold one character and the terminator, so the stored "10" comes back as "1".
    EXPECT_STREQ(tiny, "1");  // cut to fit, terminated
}

TEST_F(SettingsTest, WordProcessorRoundTrip) {
    install("ENU");
    forgetEngines();
    // Each row is the choice set, the choice read back and the stored format. Choice 3 stores
    // "27", the same as choice 1, so it reads back as 1.
    for (const auto& [set, get, stored] :
         {std::tuple{2, 2, "35"}, {0, 0, "28"}, {1, 1, "27"}, {3, 1, "27"}}) {
        EXPECT_EQ(setOcrWordProcessor(7, set), kOk);
        EXPECT_EQ(getOcrWordProcessor(7), get) << set;
        EXPECT_EQ(ini("Text Format"), stored);
    }
}

TEST_F(SettingsTest, MissingTextFormatTakesTheOplimitDefault) {
    install("ENU");
    forgetEngines();
    // No default anywhere: "28" is written; the call that found the value
    // missing answers 3 ("other or unknown"), later ones what was written.
    EXPECT_EQ(getOcrWordProcessor(7), 3);
    EXPECT_EQ(ini("Text Format"), "28");
    EXPECT_EQ(getOcrWordProcessor(7), 0);

    // A null value deletes the key, so the next read takes the missing-value path again and this
    // time finds the default in oplimit.ini.
    ASSERT_TRUE(WritePrivateProfileString("OCR", "Text Format", nullptr, productIni().c_str()));
    ASSERT_TRUE(WritePrivateProfileString("Save As", "Text Format", "35", "oplimit.ini"));
    EXPECT_EQ(getOcrWordProcessor(7), 3);
    EXPECT_EQ(ini("Text Format"), "35");
    EXPECT_EQ(getOcrWordProcessor(7), 2);
}

TEST_F(SettingsTest, UnknownProductIni) {
    install("DEU");
    DeviceServices none;
    none.getProdIniFileName = [](DWORD, char*, int) -> LONG { return -1001; };
    setDeviceServices(none);
    char buf[8] = "x";
    // The result is 0 although the buffer is filled: without an ini the answer is "1", not the "2"
    // of a DEU installation.
    EXPECT_EQ(getOcrLanguage(7, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "1");
    EXPECT_EQ(setOcrLanguage(7, 2), kIniUnavailable);
    EXPECT_EQ(getOcrWordProcessor(7), 3);
    EXPECT_EQ(setOcrWordProcessor(7, 2), kIniUnavailable);
    // The fixture's own ini must stay untouched when the service cannot name one.
    EXPECT_EQ(ini("Ocr Language"), "<missing>");
}

TEST_F(SettingsTest, DeviceServiceNamesTheProductIni) {
    install("ENU");
    forgetEngines();
    // Static storage lets the lambda below use the path without capturing it.
    static std::string other;
    other = (tempDir() / "other.ini").string();
    DeviceServices s;
    s.getProdIniFileName = [](DWORD client, char* buffer, int size) -> LONG {
        // The extra byte is for the terminator; another client or a short buffer gets an error
        // instead of a cut path.
        if (client != 7 || size < static_cast<int>(other.size()) + 1)
            return -1;
        std::strcpy(buffer, other.c_str());
        return static_cast<LONG>(other.size());
    };
    setDeviceServices(s);
    EXPECT_EQ(setOcrWordProcessor(7, 2), kOk);
    EXPECT_EQ(pelx::profile::readString(other, "OCR", "Text Format"), "35");
    EXPECT_EQ(ini("Text Format"), "<missing>");
}

TEST_F(SettingsTest, AnEngineIsAvailableByTheInstallationsRule) {
    install("ENU");
    forgetEngines();
    EXPECT_FALSE(isOcrAvailable());
    registerServer(tempDir() / "missing-server");
    EXPECT_FALSE(isOcrAvailable()) << "a file that cannot be opened";
    registerServer(writeScript("server", "exit 0"));
    EXPECT_TRUE(isOcrAvailable());
}

TEST_F(SettingsTest, ChineseAndKoreanInstallationsAskTheirEngines) {
    install("CHS");
    forgetEngines();
    registerServer(writeScript("server", "exit 0"));
    // The registered server that satisfies an ENU installation does not count for CHS; only the
    // Path value written next makes an engine available.
    EXPECT_FALSE(isOcrAvailable()) << "no Chinese engine";
    ASSERT_TRUE(pelx::registry::writeString(kWintoneKey, "Path", tempDir().string()));
    EXPECT_TRUE(isOcrAvailable());
}

TEST_F(SettingsTest, KoreanInstallationNeedsTheProgramFolder) {
    install("KOR");
    forgetEngines();
    EXPECT_FALSE(isOcrAvailable());
    ASSERT_TRUE(WriteProfileString("armi", "ARMIDIR", tempDir().c_str()));
    EXPECT_TRUE(isOcrAvailable());
}

}  // namespace
