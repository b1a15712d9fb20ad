// Writes the seed corpus of the annotation reader into DIR/ann.

#include <filesystem>
#include <fstream>
#include <string>

#include "annformat.h"

// Takes the output directory as its one argument and returns 2 otherwise.
int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / "ann";
    std::filesystem::create_directories(dir);
    CAnnFile unused;  // keeps the record classes' code linked
    (void)unused;

    // One record of each class, so that this seed reaches all three branches of the record reader.
    pelx::ann::Document d;
    d.baseImage = "page.tif";
    d.description = "seed";
    auto text = std::make_unique<CAnnTextObject>();
    text->SetType(ANN_TEXT_NOTE);
    text->SetDimensions(RECT{1, 2, 300, 90});
    text->SetFontName("DejaVu Sans");
    text->SetText("line one\r\nline two");
    text->SetNumLines(2);
    d.records.push_back(std::move(text));
    // Fields not set here keep their class defaults and are still written, as the reader requires
    // every key.
    auto draw = std::make_unique<CAnnDrawObject>();
    draw->SetType(ANN_DRAW_HIGHLIGHT);
    draw->SetFill(TRUE);
    d.records.push_back(std::move(draw));
    auto bitmap = std::make_unique<CAnnBitmapObject>();
    bitmap->SetBitmapPath("bmap0");
    d.records.push_back(std::move(bitmap));
    std::ofstream(dir / "three.ann", std::ios::binary) << pelx::ann::serialize(d);

    // Gives a valid file with an empty record list, the smallest document the reader accepts in
    // full.
    pelx::ann::Document empty;
    std::ofstream(dir / "empty.ann", std::ios::binary) << pelx::ann::serialize(empty);
    return 0;
}
