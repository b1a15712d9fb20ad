#pragma once
// The annotation file's bytes: a JSON document, read strictly (any damage or
// unknown kind refuses the whole file) and written in one piece.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pelann03.h"

namespace pelx::ann {

inline constexpr std::string_view kFormatName = "pelx-annotations";
inline constexpr int kFormatVersion = 1;
// Larger files are refused before they are parsed.
inline constexpr size_t kMaxFileBytes = 16u << 20;
inline constexpr size_t kMaxRecords = 100000;
inline constexpr size_t kMaxTextBytes = 1u << 20;

struct Document {
    std::vector<std::unique_ptr<CAnnObject>> records;
    std::string baseImage;  // as stored: relative to the file's folder
    std::string description;
};

bool parse(std::string_view bytes, Document* out, std::string* error);
std::string serialize(const Document& document);

}  // namespace pelx::ann
