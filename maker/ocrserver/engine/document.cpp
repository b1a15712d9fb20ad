// Document writers of the engine stand-ins.

#include "document.h"

#include <QString>

#include <algorithm>
#include <cctype>

#include "pelx/atomicfile.h"
#include "pelx/text.h"

namespace pelx::ocrengine {
namespace {

// Gives "rtf" for "/out/Page.RTF": the dot goes and the case is folded, so formatForExtension can
// compare plain strings. A path without an extension gives an empty string.
std::string lowerExtension(const std::filesystem::path& p) {
    std::string e = p.extension().string();
    if (!e.empty() && e[0] == '.')
        e.erase(0, 1);
    return toLowerAscii(e);
}

// Works in one pass over the input, so an ampersand that an escape brings in is not escaped again.
// Other bytes, including those of multi-byte UTF-8 characters, pass through unchanged.
std::string escapeMarkup(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// RTF is 7-bit: other characters as \uN? (UTF-16 units, signed).
std::string escapeRtf(const std::string& s) {
    std::string out;
    const QString text = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u >= 0x20 && u < 0x80) {
            out += static_cast<char>(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u >= 0x80) {
            out += "\\u" + std::to_string(static_cast<int16_t>(u)) + "?";
        }
    }
    return out;
}

// With leadingBreak the first page is treated like a later one, so appended text starts with a
// page break; the other body functions follow the same rule. Paragraphs are parted by a blank
// line: the paragraphs {a, b} and {c} give "a\nb\n\nc\n".
std::string textBody(std::span<const PageText> pages, bool leadingBreak) {
    std::string out;
    bool firstPage = !leadingBreak;
    for (const auto& page : pages) {
        if (!firstPage)
            out += "\f\n";
        firstPage = false;
        bool firstParagraph = true;
        for (const auto& paragraph : page.paragraphs) {
            if (!firstParagraph)
                out += "\n";
            firstParagraph = false;
            for (const auto& line : paragraph)
                out += line + "\n";
        }
    }
    return out;
}

// \line keeps the recognised line breaks inside a paragraph, while \par closes it. A later page
// without paragraphs still gets its page break.
std::string rtfBody(std::span<const PageText> pages, bool leadingBreak) {
    std::string out;
    bool firstPage = !leadingBreak;
    for (const auto& page : pages) {
        if (!firstPage)
            out += "\\page\n";
        firstPage = false;
        for (const auto& paragraph : page.paragraphs) {
            for (std::size_t i = 0; i < paragraph.size(); ++i) {
                if (i)
                    out += "\\line ";
                out += escapeRtf(paragraph[i]);
            }
            out += "\\par\n";
        }
    }
    return out;
}

// The page break is a style on the later page's own block, not an element between two pages.
std::string htmlBody(std::span<const PageText> pages, bool leadingBreak) {
    std::string out;
    bool firstPage = !leadingBreak;
    for (const auto& page : pages) {
        out += firstPage ? "<div class=\"page\">\n"
                         : "<div class=\"page\" style=\"page-break-before: always\">\n";
        firstPage = false;
        for (const auto& paragraph : page.paragraphs) {
            out += "<p>";
            for (std::size_t i = 0; i < paragraph.size(); ++i) {
                if (i)
                    out += "<br>\n";
                out += escapeMarkup(paragraph[i]);
            }
            out += "</p>\n";
        }
        out += "</div>\n";
    }
    return out;
}

// The page break sits in a paragraph of its own ahead of the page. Without xml:space="preserve" a
// reader may drop spaces at the ends of a line.
std::string wpBody(std::span<const PageText> pages, bool leadingBreak) {
    std::string out;
    bool firstPage = !leadingBreak;
    for (const auto& page : pages) {
        if (!firstPage)
            out += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>\n";
        firstPage = false;
        for (const auto& paragraph : page.paragraphs) {
            out += "<w:p><w:r>";
            for (std::size_t i = 0; i < paragraph.size(); ++i) {
                if (i)
                    out += "<w:br/>";
                out += "<w:t xml:space=\"preserve\">" + escapeMarkup(paragraph[i]) + "</w:t>";
            }
            out += "</w:r></w:p>\n";
        }
    }
    return out;
}

constexpr const char* kRtfHead =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\froman Times New Roman;}}\n"
    "\\f0\\fs24\n";
constexpr const char* kRtfTail = "}\n";
constexpr const char* kHtmlHead =
    "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Recognised text</title>\n"
    "</head>\n<body>\n";
constexpr const char* kHtmlTail = "</body>\n</html>\n";
constexpr const char* kWpHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<?mso-application progid=\"Word.Document\"?>\n"
    "<w:wordDocument xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\">\n"
    "<w:body>\n";
constexpr const char* kWpTail = "</w:body>\n</w:wordDocument>\n";

// Where a document of `format` ends, so that pages go in before it.
std::string_view closingMark(DocumentFormat format) {
    switch (format) {
        case DocumentFormat::Rtf:
            return "}";
        case DocumentFormat::Html:
            return "</body>";
        case DocumentFormat::WordProcessor:
            return "</w:body>";
        case DocumentFormat::Text:
            break;
    }
    // Plain text has no end mark; appendToDocument returns before it would ask for one.
    return {};
}

}  // namespace

DocumentFormat formatForExtension(const std::filesystem::path& output) {
    const std::string e = lowerExtension(output);
    if (e == "rtf")
        return DocumentFormat::Rtf;
    if (e == "htm" || e == "html")
        return DocumentFormat::Html;
    if (e == "doc" || e == "hwp")
        return DocumentFormat::WordProcessor;
    return DocumentFormat::Text;
}

std::string renderDocument(DocumentFormat format, std::span<const PageText> pages) {
    switch (format) {
        case DocumentFormat::Rtf:
            return kRtfHead + rtfBody(pages, false) + kRtfTail;
        case DocumentFormat::Html:
            return kHtmlHead + htmlBody(pages, false) + kHtmlTail;
        case DocumentFormat::WordProcessor:
            return kWpHead + wpBody(pages, false) + kWpTail;
        case DocumentFormat::Text:
            break;
    }
    return textBody(pages, false);
}

// Rendered RTF ends in "}\n". The new pages, starting with \page, go in before that brace, and the
// old tail follows them, so the result can be appended to again.
std::string appendToDocument(DocumentFormat format, const std::string& existing,
                             std::span<const PageText> pages) {
    if (existing.empty())
        return renderDocument(format, pages);
    std::string body;
    switch (format) {
        case DocumentFormat::Rtf:
            body = rtfBody(pages, true);
            break;
        case DocumentFormat::Html:
            body = htmlBody(pages, true);
            break;
        case DocumentFormat::WordProcessor:
            body = wpBody(pages, true);
            break;
        case DocumentFormat::Text:
            return existing + textBody(pages, true);
    }
    // The search runs from the back because recognised text may hold a brace too; the writers put
    // no text after the closing mark, so the last one found is the document's own.
    const std::size_t at = existing.rfind(closingMark(format));
    if (at == std::string::npos)
        return existing + body;
    return existing.substr(0, at) + body + existing.substr(at);
}

bool writeDocument(const std::filesystem::path& output, DocumentFormat format,
                   std::span<const PageText> pages, bool append, std::string* error) {
    std::string existing;
    if (append) {
        std::error_code ec;
        // A document that exists but cannot be read stops the call before anything is written, so
        // its pages are not replaced by the new ones alone. A missing file leaves existing empty,
        // and appendToDocument then renders a new document.
        if (std::filesystem::exists(output, ec) && !readWholeFile(output, &existing, error))
            return false;
    }
    const std::string bytes =
        append ? appendToDocument(format, existing, pages) : renderDocument(format, pages);
    return writeFileAtomically(output, bytes, error);
}

}  // namespace pelx::ocrengine
