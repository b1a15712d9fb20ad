// Language numbers, word-processor choices, output names and the command
// script of the recognition server.

#include <algorithm>
#include <cctype>
#include <cstring>

#include "pelx/fileservices.h"
#include "pelx/ocr/ocrtables.h"
#include "pelx/text.h"
#include "pelx/textbuffer.h"

namespace pelx::ocr {

// The numbers are kept as text because they go unchanged into the ini and the command script.
// "DEU" gives "2"; an unlisted or empty language gives "1". The values "55", "56" and "57" also
// select the Asian form of the format command in readirisCommands.
std::string languageNumberFor(std::string_view languageValue) {
    static constexpr std::pair<const char*, const char*> kTable[] = {
        {"enu", "1"},  {"nld", "10"}, {"fra", "3"},  {"deu", "2"},  {"ita", "5"},
        {"ptg", "11"}, {"esn", "4"},  {"chs", "56"}, {"cht", "57"}, {"kor", "55"},
    };
    for (const auto& [language, number] : kTable)
        if (equalsNoCase(languageValue, language))
            return number;
    return "1";
}

// The comparison is exact, so "28 " with a trailing blank would give 3. Choices 0 to 2 turn back
// into the same format through textFormatForChoice, but 3 does not: it becomes "27".
SHORT wordProcessorChoice(std::string_view textFormat) {
    if (textFormat == kFormatRtf)
        return 0;
    if (textFormat == kFormatText)
        return 1;
    if (textFormat == kFormatHtml)
        return 2;
    return 3;
}

std::string textFormatForChoice(int choice) {
    if (choice == 0)
        return kFormatRtf;
    if (choice == 2)
        return kFormatHtml;
    return kFormatText;
}

// The meaning of f depends on the engine: the server branch compares format numbers, the other two
// compare word-processor names. For the server "28" gives "rtf", while "27" matches nothing and
// falls through to "txt".
std::string outputExtension(Engine engine, std::string_view f) {
    switch (engine) {
        case Engine::Readiris:
            if (f == "43")
                return "doc";
            if (f == "28" || f == "37")
                return "rtf";
            if (f == "35")
                return "htm";
            return "txt";
        case Engine::Wintone:
            return f == kWordName ? "rtf" : "txt";
        case Engine::Armi:
            if (f == kWordName)
                return "rtf";
            if (f == kWordProName)
                return "htm";
            if (f == kWordPerfectName)
                return "hwp";
            return "txt";
    }
    return "txt";
}

std::optional<std::filesystem::path> makeOutputName(const std::filesystem::path& directory,
                                                    std::string_view extension) {
    for (int n = 1; n <= 999; ++n) {
        const auto candidate =
            directory / ("ocr" + std::to_string(n) + "." + std::string(extension));
        // Creating the file tests in one step that the name is free and the folder writable. With
        // "ocr1.rtf" present the answer is "ocr2.rtf"; an "ocr1.txt" does not stand in the way of
        // "ocr1.rtf".
        if (createNewFile(candidate) == CreateResult::Created) {
            std::error_code ec;
            // The probe must not stay: runReadiris and runArmi later take the existence of this
            // file as proof that the engine wrote the document.
            std::filesystem::remove(candidate, ec);
            return candidate;
        }
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> scanPages(const std::vector<std::string>& pageFiles,
                                             const std::string& imageFilePath) {
    std::vector<std::filesystem::path> pages(pageFiles.begin(), pageFiles.end());
    // The current page file is used only when the list is empty, never added to it. With both
    // empty the result is empty, which the engine paths treat as a failure.
    if (pages.empty() && !imageFilePath.empty())
        pages.emplace_back(imageFilePath);
    return pages;
}

bool safeForCommand(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        // Values stand between parentheses in the script, so a closing character would end them
        // early. The cast matters where char is signed: bytes from 0x80 up would be negative, fall
        // below 0x20, and names with accented letters would be refused.
        return c == ')' || c == ']' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
}

// Builds the script only; runReadiris checks the values with safeForCommand before it sends
// anything. One page gives 12 commands and each further page adds 3, so three pages give 18.
std::vector<std::string> readirisCommands(const std::vector<std::filesystem::path>& pages,
                                          const std::string& languageNumber,
                                          const std::string& textFormat,
                                          const std::filesystem::path& output) {
    std::vector<std::string> c;
    if (pages.empty())
        return c;
    const std::string out = output.string();
    c.push_back("[MINIMIZE]");
    c.push_back("[INPUT](" + pages.front().string() + ")");
    c.push_back("[LANGUAGE_OCR](" + languageNumber + ")");
    // The Asian languages take format 26 where the others take 28.
    if (languageNumber == "55" || languageNumber == "56" || languageNumber == "57")
        c.push_back("[FMTTEXT](" + (textFormat == "28" ? std::string("26") : textFormat) + ",0,0)");
    else
        c.push_back("[FMTTEXT](" + textFormat + ",1,0)");
    // The first page starts the document with NEW and later pages use APPEND; NEW for each page
    // would start the document over.
    c.push_back("[OUTPUT](" + out + ",NEW)");
    // The order counts: "[SCAN]" comes last, once input, language, format and output are set.
    for (const char* fixed : {"[VIEWAFTERSCAN](OFF)", "[PAGEANALYSIS](ON)", "[INTERLEARN](OFF)",
                              "[DISABLEWNGNOWINDOW](ON)", "[STATUSFILELOG](c:\\ocr.log)", "[SCAN]"})
        c.emplace_back(fixed);
    // Starts at 1 because the first page is already covered above. Language and format are not
    // sent again.
    for (std::size_t i = 1; i < pages.size(); ++i) {
        c.push_back("[INPUT](" + pages[i].string() + ")");
        c.push_back("[OUTPUT](" + out + ",APPEND)");
        c.push_back("[SCAN]");
    }
    // Ends the server as part of the script, so after a complete run runReadiris only has to close
    // the conversation.
    c.push_back("[ENDAPPLICATION]");
    return c;
}

std::optional<CommandRequestRecord> openRequest(const std::filesystem::path& document,
                                                HWND answerWindow) {
    CommandRequestRecord r{};
    // A part that is too long makes the whole request fail rather than being cut, since a
    // shortened name could point to another document. The parameters field stays empty from the
    // zero initialisation.
    if (!copyWhole("open", r.verb, sizeof r.verb) ||
        !copyWhole(document.filename().string(), r.file, sizeof r.file) ||
        !copyWhole(document.parent_path().string(), r.directory, sizeof r.directory))
        return std::nullopt;
    r.value1 = 1;
    r.value2 = 1;
    r.value3 = 30;
    r.answerWindow = answerWindow;
    r.answerMessage = kScanResultMessage;
    return r;
}

}  // namespace pelx::ocr
