#pragma once
// Small reference pictures and comparisons for the imaging tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pelx/imaging.h"

namespace pelx::imaging::test {

// A picture with something different in every pixel the depth can show:
// index patterns over a palette of distinct colours for 8 bits or fewer,
// colour gradients above. grey = 8-bit grey ramp palette.
ImageRecord makePattern(int32_t width, int32_t height, int bitsPerPixel, bool grey = false);
// A smooth picture for lossy formats.
ImageRecord makeGradient(int32_t width, int32_t height, int bitsPerPixel);

// Number of pixels whose colours differ by more than `tolerance` in any
// channel; mean absolute channel difference in *mean.
int64_t countDifferences(const ImageRecord& a, const ImageRecord& b, int tolerance = 0,
                         double* mean = nullptr);

std::vector<uint8_t> readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);

// Runs a program and gives its standard output (and error); exit code in *status.
std::string runTool(const std::string& program, const std::vector<std::string>& args,
                    int* status = nullptr);
bool haveTool(const std::string& program);

uint16_t le16(const std::vector<uint8_t>& b, size_t at);
uint32_t le32(const std::vector<uint8_t>& b, size_t at);

}  // namespace pelx::imaging::test
