/*
 * Makes page images from known text and measures how much of a text is found again in a document.
 * The letter or the caller's lines are painted on a white page, which saveMono stores together
 * with its resolution. For the way back, documentText reduces a written file to plain text
 * according to its extension, and wordRecall compares two texts word by word. letterText supplies
 * the words painted on the letter page, so it can also serve as the expected text.
 */
#include "testpage.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "pelx/text.h"

namespace pelx::ocrtest {

// Built on the first call and kept, so the reference stays valid. The long paragraphs hold no line
// breaks of their own; renderLetterPage wraps them to the page width.
const std::string& letterText() {
    static const std::string text =
        "Harbour Street Office Supplies\n"
        "14 Harbour Street, Fairview 2041\n"
        "\n"
        "Dear Mrs Collins,\n"
        "\n"
        "Thank you for your order of the third of March. We are pleased to confirm that "
        "the paper, the toner cartridges and the two filing cabinets will be delivered to "
        "your office on Thursday morning between nine and eleven o'clock.\n"
        "\n"
        "The invoice for the full amount is enclosed with this letter. Please note that "
        "payment is due within thirty days of delivery. If you would like to pay by bank "
        "transfer, our account details are printed on the back of the invoice.\n"
        "\n"
        "Should any of the goods arrive damaged, please keep the packing and call our "
        "customer service desk, which is open every weekday from eight in the morning "
        "until six in the evening. We will collect the damaged items and replace them "
        "free of charge.\n"
        "\n"
        "We value your custom and look forward to serving you again.\n"
        "\n"
        "Yours sincerely,\n"
        "\n"
        "Martin Avery\n"
        "Sales Manager\n";
    return text;
}

namespace {

bool saveMono(const QImage& page, const std::filesystem::path& path, int dpi) {
    QImage out = page;
    const std::string ext = path.extension().string();
    // TIFF pages become one bit per pixel, cut at a threshold so that no dither dots appear around
    // the letters. The comparison is case-sensitive; other extensions keep the page's pixel
    // format.
    if (ext == ".tif" || ext == ".tiff")
        out = page.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    // QImage stores dots per metre: 300 dpi is 300 / 0.0254 = 11811.02, rounded to 11811. This is
    // how the resolution reaches a reader of the file.
    const int dpm = static_cast<int>(dpi / 0.0254 + 0.5);
    out.setDotsPerMeterX(dpm);
    out.setDotsPerMeterY(dpm);
    return out.save(QString::fromStdString(path.string()));
}

QImage blankPage(int width, int height) {
    QImage page(width, height, QImage::Format_Grayscale8);
    // A new QImage has undefined pixels until it is filled.
    page.fill(Qt::white);
    return page;
}

}  // namespace

bool renderLetterPage(const std::filesystem::path& path, int dpi) {
    // A4: 210 x 297 mm; margins of 25 mm; 12 point type.
    const auto mm = [dpi](double v) { return static_cast<int>(v / 25.4 * dpi + 0.5); };
    QImage page = blankPage(mm(210), mm(297));
    {
        // The painter lives in its own block so that it has finished with the page before saveMono
        // reads it.
        QPainter p(&page);
        QFont font(QStringLiteral("DejaVu Serif"));
        // A point is 1/72 inch, so 12 points at 300 dpi are 50 pixels. Sizing in pixels keeps the
        // type independent of any screen resolution.
        font.setPixelSize(dpi * 12 / 72);
        p.setFont(font);
        p.setPen(Qt::black);
        const QRect area(mm(25), mm(30), mm(160), mm(240));
        const QString text = QString::fromStdString(letterText());
        p.drawText(area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    }
    return saveMono(page, path, dpi);
}

// Keeps the pixel size and changes just format and recorded resolution. An image that cannot be
// loaded is null and gives false before anything is saved.
bool writeOcrPage(const std::filesystem::path& in, const std::filesystem::path& out, int dpi) {
    const QImage page(QString::fromStdString(in.string()));
    return !page.isNull() && saveMono(page.convertToFormat(QImage::Format_Grayscale8), out, dpi);
}

bool renderShortPage(const std::filesystem::path& path, const std::vector<std::string>& lines,
                     int dpi) {
    const int px = dpi * 14 / 72;
    // Five inches wide, with room for two lines more than are drawn. At 300 dpi px is 58, so three
    // lines give a height of 58 * 1.6 * 5 = 464.
    QImage page = blankPage(dpi * 5, static_cast<int>(px * 1.6 * (lines.size() + 2)));
    {
        QPainter p(&page);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(px);
        p.setFont(font);
        p.setPen(Qt::black);
        // drawText takes y as the baseline, so the first line starts one line spacing down; at 0
        // its letters would lie above the page.
        int y = static_cast<int>(px * 1.6);
        for (const auto& line : lines) {
            p.drawText(dpi / 4, y, QString::fromStdString(line));
            y += static_cast<int>(px * 1.6);
        }
    }
    return saveMono(page, path, dpi);
}

// Splits at anything that is not a letter or digit and folds case: "o'clock" gives "o" and
// "clock". The characters are read as unsigned because isalnum is undefined for negative values.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::string current;
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            current += static_cast<char>(std::tolower(c));
        } else if (!current.empty()) {
            words.push_back(std::move(current));
            current.clear();
        }
    }
    // A word that runs to the end of the text has no separator after it to store it.
    if (!current.empty())
        words.push_back(current);
    return words;
}

// The share of expected words found, in any order. A found word is used up: "the paper the"
// against "the paper" gives 2/3. Extra words in actual cost nothing, and an empty expectation
// gives 1.0, which avoids dividing by zero.
double wordRecall(const std::string& expected, const std::string& actual) {
    const auto want = wordsOf(expected);
    if (want.empty())
        return 1.0;
    std::map<std::string, int> have;
    for (auto& w : wordsOf(actual))
        ++have[w];
    int found = 0;
    for (const auto& w : want) {
        auto it = have.find(w);
        if (it != have.end() && it->second > 0) {
            --it->second;
            ++found;
        }
    }
    return static_cast<double>(found) / static_cast<double>(want.size());
}

namespace {

std::string stripTags(const std::string& s) {
    std::string out;
    bool inTag = false;
    for (char c : s) {
        if (c == '<') {
            inTag = true;
            // The space keeps words apart that had nothing but a tag between them, such as the
            // last and first words of two lines.
            out += ' ';
        } else if (c == '>') {
            inTag = false;
        } else if (!inTag) {
            out += c;
        }
    }
    // The entities the writers make.
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
    // The ampersand has to come last: undone first, an escaped ampersand followed by "lt;" in the
    // text would turn into a less-than sign.
    for (const auto& [from, to] : entities) {
        for (auto at = out.find(from); at != std::string::npos; at = out.find(from, at + 1))
            out.replace(at, std::strlen(from), to);
    }
    return out;
}

// Walks the RTF once and keeps the visible text. Breaks and tabs become spaces, which is enough
// for wordsOf to tell words apart.
std::string rtfText(const std::string& s) {
    QString out;
    int skipDepth = -1;  // depth of a group whose text is not shown (font table)
    int depth = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '{') {
            ++depth;
            // In what renderDocument writes, the font table opens at depth 2 and its font entry at
            // depth 3. Closing depth 3 changes nothing; closing depth 2 matches skipDepth and
            // makes text visible again.
            if (s.compare(i, 9, "{\\fonttbl") == 0 && skipDepth < 0)
                skipDepth = depth;
            continue;
        }
        if (c == '}') {
            if (depth == skipDepth)
                skipDepth = -1;
            --depth;
            continue;
        }
        if (c == '\\') {
            const char n = i + 1 < s.size() ? s[i + 1] : '\0';
            if (n == '\\' || n == '{' || n == '}') {
                if (skipDepth < 0)
                    out += QChar(n);
                ++i;
                continue;
            }
            // A control word is letters, then an optional signed number: "\fs24" gives "fs" and
            // "24". One space after it is its delimiter and is swallowed, not shown.
            std::size_t j = i + 1;
            while (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j])))
                ++j;
            const std::string word = s.substr(i + 1, j - i - 1);
            std::size_t k = j;
            if (k < s.size() && (s[k] == '-' || std::isdigit(static_cast<unsigned char>(s[k]))))
                ++k;
            while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k])))
                ++k;
            const std::string number = s.substr(j, k - j);
            if (k < s.size() && s[k] == ' ')
                ++k;
            // The loop's own increment then moves on to the character at k.
            i = k - 1;
            if (skipDepth >= 0)
                continue;
            if (word == "par" || word == "line" || word == "page" || word == "tab")
                out += ' ';
            if (word == "u" && !number.empty()) {
                // Undoes escapeRtf: -21504 becomes the unit 0xAC00 again, and the question mark
                // written after it is skipped so that it does not show up as text.
                out += QChar(static_cast<char16_t>(static_cast<int16_t>(std::stoi(number))));
                if (i + 1 < s.size() && s[i + 1] == '?')
                    ++i;
            }
            continue;
        }
        // Line ends in the RTF source are layout, not text; the breaks of the document come from
        // \par, \line and \page.
        if (skipDepth < 0 && c != '\n' && c != '\r')
            out += QChar::fromLatin1(c);
    }
    return out.toStdString();
}

}  // namespace

// A file that cannot be opened gives empty text, the same as an empty file. Plain text is returned
// as it stands, form feeds included.
std::string documentText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string bytes = ss.str();
    const std::string ext = pelx::toLowerAscii(path.extension().string());
    if (ext == ".rtf")
        return rtfText(bytes);
    if (ext == ".htm" || ext == ".html" || ext == ".doc" || ext == ".hwp")
        return stripTags(bytes);
    return bytes;
}

}  // namespace pelx::ocrtest
