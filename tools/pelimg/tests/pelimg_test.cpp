// pelimg info and convert as a user or a script runs them.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "commands.h"
#include "pelx/imaging.h"
#include "pelx/testing/isolatedtest.h"

namespace pelx::pelimg {
namespace {

using namespace pelx::imaging;

// Runs the commands inside the test process with string streams in place of the console. The files
// live in the test's own temporary directory.
class PelImg : public pelx::testing::IsolatedTest {
protected:
    // The qualified name is needed, as this member hides the function of the same name. The
    // streams are emptied first, so out and err hold the last command only.
    int run(std::vector<std::string> args) {
        out.str({});
        err.str({});
        return pelx::pelimg::run(args, out, err);
    }
    std::string path(const std::string& name) { return (tempDir() / name).string(); }
    // Writes a one-page gray picture at 200 dpi. A failed ASSERT leaves only this helper; the
    // calling test goes on.
    void makePage(const std::string& name, int32_t w, int32_t h, int bpp, int32_t format) {
        ImageRecord image;
        ASSERT_EQ(allocateImage(image, w, h, bpp), kSuccess);
        ASSERT_EQ(fillImage(image, 0x808080), kSuccess);
        image.xResolution = image.yResolution = 200;
        ASSERT_EQ(saveFile(path(name), image, {.format = format}), kSuccess);
    }
    std::ostringstream out, err;
};

TEST_F(PelImg, InfoListsEveryPage) {
    makePage("in.tif", 30, 20, 24, kFormatTiff);
    ImageRecord fax;
    // Page 2 differs from page 1 in size, depth, resolution and compression, so values carried
    // over from page 1 would show in the output.
    ASSERT_EQ(allocateImage(fax, 1728, 10, 1), kSuccess);
    fax.xResolution = 204, fax.yResolution = 98;
    // .page = 2 puts the fax behind the page that makePage wrote to the same file.
    ASSERT_EQ(saveFile(path("in.tif"), fax, {.format = kFormatTiffG4, .page = 2}), kSuccess);
    ASSERT_EQ(run({"info", path("in.tif")}), 0) << err.str();
    EXPECT_NE(out.str().find("format 3\npages 2\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("page 1: 30 x 20, 24 bpp, 200 x 200 dpi"), std::string::npos);
    EXPECT_NE(out.str().find("page 2: 1728 x 10, 1 bpp, 204 x 98 dpi, compression 4"),
              std::string::npos);
}

// Builds a three-page file by appending inputs of different size and depth, then reads it back
// through conversions to other formats.
TEST_F(PelImg, ConvertAppendAndPageSelection) {
    makePage("a.bmp", 10, 10, 8, kFormatBmp);
    makePage("b.png", 20, 10, 24, kFormatPng);
    ASSERT_EQ(run({"convert", path("a.bmp"), path("all.dcx"), "--format", "103"}), 0) << err.str();
    ASSERT_EQ(run({"convert", path("b.png"), path("all.dcx"), "--format", "103", "--append"}), 0);
    // The source has 8 bits per pixel, so a third page with 1 bit shows that --bpp acts on the
    // appended page.
    ASSERT_EQ(run({"convert", path("a.bmp"), path("all.dcx"), "--format", "103", "--append",
                   "--bpp", "1"}),
              0);
    int32_t pages = 0;
    ASSERT_EQ(pageCount(path("all.dcx"), pages), kSuccess);
    EXPECT_EQ(pages, 3);
    FileInfo third;
    ASSERT_EQ(fileInfo(path("all.dcx"), third, 3), kSuccess);
    EXPECT_EQ(third.bitsPerPixel, 1);

    // Every page of a multi-page input, or the one asked for.
    ASSERT_EQ(run({"convert", path("all.dcx"), path("all.tif"), "--format", "3"}), 0);
    ASSERT_EQ(pageCount(path("all.tif"), pages), kSuccess);
    EXPECT_EQ(pages, 3);
    ASSERT_EQ(run({"convert", path("all.dcx"), path("two.jpg"), "--format", "10", "--page", "2",
                   "--quality", "40"}),
              0);
    FileInfo jpeg;
    ASSERT_EQ(fileInfo(path("two.jpg"), jpeg), kSuccess);
    // Page 2 came from b.png, 20 pixels wide; the other two pages are 10 wide. The width thus
    // proves which page was taken.
    EXPECT_EQ(jpeg.width, 20);
}

// The output of a command run by argument vector.
std::string commandOutput(const QString& program, const QStringList& args) {
    // When the program cannot be started the returned text is empty, and the searches in the
    // calling test fail with it.
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return p.readAllStandardOutput().toStdString();
}

// The input mixes a 24-bit page with a G4 page of another size and resolution. Outside programs
// read the PDF back, so the result is not judged by the code that wrote it.
TEST_F(PelImg, ConvertToPdfKeepsEveryPagesSizeAndCarriesG4AsItIs) {
    makePage("in.tif", 30, 20, 24, kFormatTiff);
    ImageRecord fax;
    ASSERT_EQ(allocateImage(fax, 1728, 10, 1), kSuccess);
    fax.xResolution = 204, fax.yResolution = 98;
    ASSERT_EQ(saveFile(path("in.tif"), fax, {.format = kFormatTiffG4, .page = 2}), kSuccess);
    ASSERT_EQ(run({"convert", path("in.tif"), path("out.pdf"), "--format", "pdf"}), 0) << err.str();
    EXPECT_EQ(out.str(), "wrote 2 page(s) to " + path("out.pdf") + "\n");

    const std::string info =
        commandOutput("pdfinfo", {"-f", "1", "-l", "2", QString::fromStdString(path("out.pdf"))});
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    // 30 x 20 pixels at 200 dpi, 1728 x 10 at 204 x 98 dpi, in points.
    EXPECT_NE(info.find("Page    1 size:  10.8 x 7.2 pts"), std::string::npos) << info;
    // A point is 1/72 inch: 1728 x 72 / 204 = 609.882 across and 10 x 72 / 98 = 7.347 down. Using
    // one resolution for both directions would give a wrong height.
    EXPECT_NE(info.find("Page    2 size:  609.882 x 7.347 pts"), std::string::npos) << info;
    const std::string images =
        commandOutput("pdfimages", {"-list", QString::fromStdString(path("out.pdf"))});
    // pdfimages lists fax-coded data as ccitt, which shows that the page was stored in that
    // coding.
    EXPECT_NE(images.find("ccitt"), std::string::npos) << images;

    // One page asked for; options that mean nothing for a PDF are refused.
    ASSERT_EQ(run({"convert", path("in.tif"), path("one.pdf"), "--format", "pdf", "--page", "2"}),
              0);
    EXPECT_EQ(out.str(), "wrote 1 page(s) to " + path("one.pdf") + "\n");
    EXPECT_EQ(run({"convert", path("in.tif"), path("x.pdf"), "--format", "pdf", "--append"}), 2);
    // The options are refused before any file is opened, so no output may appear.
    EXPECT_FALSE(std::filesystem::exists(path("x.pdf")));
}

// Damages the second page of a two-page input and converts it in several ways. Each run must end
// with 1 and leave the bytes of an existing output unchanged.
TEST_F(PelImg, AFailingPageLeavesTheOutputAsItWas) {
    // Page 2 of the input cannot be read (an unknown encoding in its header).
    makePage("a.bmp", 10, 10, 8, kFormatBmp);
    ASSERT_EQ(run({"convert", path("a.bmp"), path("in.dcx"), "--format", "103"}), 0) << err.str();
    ASSERT_EQ(run({"convert", path("a.bmp"), path("in.dcx"), "--format", "103", "--append"}), 0);
    std::string bytes;
    {
        std::ifstream in(path("in.dcx"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // A DCX file starts with a 4-byte mark followed by 4-byte page offsets, so the second page's
    // offset is at byte 8. memcpy reads it without needing an aligned address.
    uint32_t second = 0;
    std::memcpy(&second, bytes.data() + 8, 4);
    // Byte 2 of a PCX header holds the encoding, normally 1 for run-length. The rest of the page
    // stays as it was.
    bytes[second + 2] = 7;
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // next command reads it.
    std::ofstream(path("in.dcx"), std::ios::binary | std::ios::trunc) << bytes;

    ASSERT_EQ(run({"convert", path("a.bmp"), path("one.dcx"), "--format", "103"}), 0);
    // Keeps the good file's bytes for comparison after the failed append.
    std::string one;
    {
        std::ifstream in(path("one.dcx"), std::ios::binary);
        one.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Page 1 of the input is readable and page 2 is not, so the failure comes after the conversion
    // has started, which is the case where an appended page would have to be removed again.
    ASSERT_EQ(run({"convert", path("in.dcx"), path("one.dcx"), "--format", "103", "--append"}), 1);
    {
        std::ifstream in(path("one.dcx"), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), one)
            << "pages added in place are taken back";
    }
    // Four runs: TIFF and DCX, each as a new file and with --append.
    for (const char* format : {"3", "103"}) {
        for (bool append : {false, true}) {
            // Written afresh for each run, so that one result cannot affect the next. The text is
            // no picture, which makes any change to it easy to see.
            std::ofstream(path("out"), std::ios::binary | std::ios::trunc) << "keep";
            std::vector<std::string> args = {"convert", path("in.dcx"), path("out"), "--format",
                                             format};
            if (append)
                args.push_back("--append");
            EXPECT_EQ(run(args), 1) << format << " " << append;
            std::ifstream in(path("out"), std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep")
                << format << " " << append;
        }
    }
    // No temporary file is left beside it.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tempDir()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 4u);  // a.bmp, in.dcx, one.dcx, out
}

TEST_F(PelImg, FailuresPrintTheKitResult) {
    makePage("a.bmp", 10, 10, 8, kFormatBmp);
    EXPECT_EQ(run({"convert", path("a.bmp"), path("x.fpx"), "--format", "80"}), 1);
    EXPECT_NE(err.str().find("(kit result -16)"), std::string::npos) << err.str();
    // A GIF holds at most 8 bits per pixel, so 24 is refused with a code of its own, different
    // from that of the format before.
    EXPECT_EQ(run({"convert", path("a.bmp"), path("x.gif"), "--format", "2", "--bpp", "24"}), 1);
    EXPECT_NE(err.str().find("(kit result -17)"), std::string::npos);
    EXPECT_EQ(run({"info", path("missing.tif")}), 1);
    EXPECT_NE(err.str().find("(kit result -8)"), std::string::npos);
    // The input has one page, so convert's own range check stops this run before a writer is made.
    EXPECT_EQ(run({"convert", path("a.bmp"), path("x.tif"), "--format", "3", "--page", "2"}), 1);
    EXPECT_NE(err.str().find("(kit result -12)"), std::string::npos);
    // Command-line mistakes are told apart from kit failures.
    EXPECT_EQ(run({"convert", path("a.bmp"), path("x.tif")}), 2);
    // "three" is no number and already fails while the options are read, before the input is
    // opened.
    EXPECT_EQ(run({"convert", path("a.bmp"), path("x.tif"), "--format", "three"}), 2);
    EXPECT_EQ(run({"frobnicate"}), 2);
    EXPECT_EQ(run({}), 2);
}

// Starts the built program, which also covers main's handling of the arguments and the exit code
// that the other tests pass by.
TEST_F(PelImg, TheProgramItself) {
    makePage("a.pcx", 12, 12, 4, kFormatPcx);
    QProcess process;
    process.start(PELIMG_PATH, {"info", QString::fromStdString(path("a.pcx"))});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardOutput().contains("page 1: 12 x 12, 4 bpp, 200 x 200 dpi"));
    // The same QProcess can be started again because the first run has been waited for.
    process.start(PELIMG_PATH, {"info", QString::fromStdString(path("none"))});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardError().contains("kit result -8"));
}

}  // namespace
}  // namespace pelx::pelimg
