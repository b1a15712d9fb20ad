#pragma once
// A typed letter page whose text is known, for the recognition tests and
// benchmarks, and the measures that compare recognised text with it.

#include <filesystem>
#include <string>
#include <vector>

namespace pelx::ocrtest {

// The letter's text, paragraphs separated by blank lines.
const std::string& letterText();

// Renders the letter as an A4 page at `dpi` into `path` (format by the
// extension; ".tif" gives a 1-bit page as an OCR scan writes). A QGuiApplication
// must exist. False when the file cannot be written.
bool renderLetterPage(const std::filesystem::path& path, int dpi = 300);

// Writes the picture `in` as the 1-bit TIFF page an OCR scan makes.
bool writeOcrPage(const std::filesystem::path& in, const std::filesystem::path& out, int dpi = 300);

// A few short lines on a small page, for quick recognition runs.
bool renderShortPage(const std::filesystem::path& path, const std::vector<std::string>& lines,
                     int dpi = 300);

// Lower-case words of a text (letters and digits; other characters separate).
std::vector<std::string> wordsOf(const std::string& text);

// Share of `expected`'s words (counted with repetition) found in `actual`.
double wordRecall(const std::string& expected, const std::string& actual);

// The readable text of a document the engines write (plain text, RTF, HTML,
// word-processor XML), chosen by the extension of `path`.
std::string documentText(const std::filesystem::path& path);

}  // namespace pelx::ocrtest
