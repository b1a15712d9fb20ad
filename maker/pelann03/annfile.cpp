/*
 * Keeps an in-memory list of annotation records and moves it to and from disk. Read loads the
 * bytes, has the format code parse them, resolves stored names against the annotation file's
 * folder, and only then replaces the object's contents. Write does the reverse on cloned records,
 * so the paths held in memory stay resolved. Callers reach records through positions, which are
 * one-based indexes dressed as pointers and lead to objects the list still owns. Read and Write
 * report failure through their return value and leave the reason in the shared last-error text.
 */
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "annformat.h"
#include "pelann03.h"
#include "pelx/atomicfile.h"

namespace fs = std::filesystem;

namespace {

// The path is made absolute first, because a bare name such as "a.ann" has no parent to take. Only
// the parent is canonicalised, so a link at the file itself is not followed, while links in the
// folder's path are.
fs::path folderOf(const char* file) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    return fs::weakly_canonical(absolute.parent_path(), ec);
}

// `path` relative to `folder` when it lies inside it, else empty.
fs::path insideFolder(const fs::path& path, const fs::path& folder) {
    // Both sides must be canonical, since lexically_relative compares text only. With folder /a/b,
    // /a/b/img/p.tif gives img/p.tif, while /a/c.tif gives ../c.tif and is refused. A relative
    // `path` is taken from the process's current directory, not from `folder`.
    std::error_code ec;
    const fs::path full = fs::weakly_canonical(fs::absolute(path, ec), ec);
    const fs::path relative = full.lexically_relative(folder);
    if (relative.empty() || *relative.begin() == ".." || relative == ".")
        return {};
    return relative;
}

// A stored name that stays inside the file's folder, resolved; else empty.
fs::path resolveStored(const std::string& stored, const fs::path& folder) {
    const fs::path name(stored);
    if (name.is_absolute())
        return {};
    // Normalising first lets sub/../p.tif pass as p.tif, while sub/../../p.tif becomes ../p.tif
    // and is refused. The test works on the text alone, so the named file need not exist. The
    // empty test must come before begin() is dereferenced.
    const fs::path normal = name.lexically_normal();
    if (normal.empty() || *normal.begin() == ".." || normal == ".")
        return {};
    return folder / normal;
}

}  // namespace

CAnnObject::~CAnnObject() = default;

// The sums are taken in 64 bits and then narrowed to LONG, so adding a large width to a large x
// does not overflow a 32-bit signed type.
void CAnnObject::GetDimensions(RECT* rect) const {
    if (!rect)
        return;
    rect->left = m_x;
    rect->top = m_y;
    rect->right = static_cast<LONG>(int64_t(m_x) + m_width);
    rect->bottom = static_cast<LONG>(int64_t(m_y) + m_height);
}

// Stores a size rather than the far corner: {1, 2, 300, 90} becomes x 1, y 2, width 299, height
// 88. An inverted rectangle is not reordered and gives a negative size.
void CAnnObject::SetDimensions(const RECT& rect) {
    m_x = rect.left;
    m_y = rect.top;
    m_width = static_cast<LONG>(int64_t(rect.right) - rect.left);
    m_height = static_cast<LONG>(int64_t(rect.bottom) - rect.top);
}

void CAnnObject::SetDimensions(POINT topLeft, POINT bottomRight) {
    SetDimensions(RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y});
}

// Each class clones itself, so a list of base pointers can be copied without losing the derived
// fields.
std::unique_ptr<CAnnObject> CAnnTextObject::Clone() const {
    return std::make_unique<CAnnTextObject>(*this);
}
std::unique_ptr<CAnnObject> CAnnDrawObject::Clone() const {
    return std::make_unique<CAnnDrawObject>(*this);
}
std::unique_ptr<CAnnObject> CAnnBitmapObject::Clone() const {
    return std::make_unique<CAnnBitmapObject>(*this);
}

void CAnnTextObject::SetFontName(const char* name) {
    std::string value = name ? name : "";
    if (value.size() > ANN_FONT_NAME_MAX) {
        // value[cut] is the first byte to be dropped. If a two-byte character sits at bytes 48 and
        // 49, byte 49 is a continuation byte, so cut moves to 48 and the whole character goes.
        size_t cut = ANN_FONT_NAME_MAX;
        // Back up over UTF-8 continuation bytes so no character is split.
        while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80)
            --cut;
        value.resize(cut);
    }
    m_fontName = std::move(value);
}

CAnnFile::CAnnFile(HWND window) : m_window(window) {}
CAnnFile::~CAnnFile() = default;

// The records are held by unique_ptr, so they are cloned one by one, and the two files share no
// record.
CAnnFile::CAnnFile(const CAnnFile& other)
    : m_window(other.m_window),
      m_baseImage(other.m_baseImage),
      m_description(other.m_description),
      m_lastError(other.m_lastError) {
    m_records.reserve(other.m_records.size());
    for (const auto& r : other.m_records)
        m_records.push_back(r->Clone());
}

CAnnFile& CAnnFile::operator=(const CAnnFile& other) {
    if (this != &other) {
        // The copy is finished before any member changes, so an exception while cloning leaves
        // this object as it was. Record pointers obtained from it earlier dangle afterwards.
        CAnnFile copy(other);
        m_window = copy.m_window;
        m_records = std::move(copy.m_records);
        m_baseImage = std::move(copy.m_baseImage);
        m_description = std::move(copy.m_description);
        m_lastError = std::move(copy.m_lastError);
    }
    return *this;
}

BOOL CAnnFile::Read(uint32_t /*resourceModule*/, const char* path) {
    try {
        if (!path || !*path) {
            m_lastError = "no file name";
            return FALSE;
        }
        // The size is checked before loading so that an oversized file is never pulled into
        // memory. If the size cannot be had, the read below goes ahead, and parse checks the
        // length again.
        std::error_code ec;
        const auto size = fs::file_size(path, ec);
        if (!ec && size > pelx::ann::kMaxFileBytes) {
            m_lastError = "the file is too large for an annotation file";
            return FALSE;
        }
        std::string bytes, why;
        if (!pelx::readWholeFile(path, &bytes, &why)) {
            m_lastError = why.empty() ? "the file cannot be read" : why;
            return FALSE;
        }
        // Everything is built in locals from here on; until the moves at the end, a failure
        // touches only m_lastError.
        pelx::ann::Document document;
        if (!pelx::ann::parse(bytes, &document, &why)) {
            m_lastError = why;
            return FALSE;
        }
        const fs::path folder = folderOf(path);
        std::string baseImage;
        if (!document.baseImage.empty()) {
            const fs::path resolved = resolveStored(document.baseImage, folder);
            if (resolved.empty()) {
                m_lastError = "the base image is not beside the annotation file";
                return FALSE;
            }
            baseImage = resolved.string();
        }
        // Relative bitmap names become paths in the annotation file's folder. Empty and absolute
        // ones are kept as stored.
        for (auto& record : document.records) {
            if (record->GetFieldType() != FT_BITMAP)
                continue;
            auto* bitmap = static_cast<CAnnBitmapObject*>(record.get());
            const fs::path stored(bitmap->GetBitmapPath());
            if (!stored.empty() && stored.is_relative())
                bitmap->SetBitmapPath((folder / stored).lexically_normal().string().c_str());
        }
        // The old records are destroyed here, so pointers to them become invalid, and positions
        // kept from before now index the new list.
        m_records = std::move(document.records);
        m_baseImage = std::move(baseImage);
        m_description = std::move(document.description);
        m_lastError.clear();
        return TRUE;
    } catch (const std::exception&) {
        m_lastError = "out of memory reading the annotation file";
        return FALSE;
    }
}

BOOL CAnnFile::Write(uint32_t /*resourceModule*/, const char* path) {
    try {
        if (!path || !*path) {
            m_lastError = "no file name";
            return FALSE;
        }
        const fs::path folder = folderOf(path);
        pelx::ann::Document document;
        if (!m_baseImage.empty()) {
            // An empty base image is allowed and is stored as empty; one that is set must lie in
            // or below the target folder.
            const fs::path relative = insideFolder(m_baseImage, folder);
            if (relative.empty()) {
                m_lastError = "the base image is not beside the annotation file";
                return FALSE;
            }
            document.baseImage = relative.generic_string();
        }
        document.description = m_description;
        document.records.reserve(m_records.size());
        // Paths are rewritten on clones, because shortening them in m_records would lose the
        // resolved paths the caller still uses. A bitmap outside the folder keeps its path
        // unchanged instead of failing the write.
        for (const auto& record : m_records) {
            auto copy = record->Clone();
            if (copy->GetFieldType() == FT_BITMAP) {
                auto* bitmap = static_cast<CAnnBitmapObject*>(copy.get());
                const fs::path relative = insideFolder(bitmap->GetBitmapPath(), folder);
                if (!relative.empty())
                    bitmap->SetBitmapPath(relative.generic_string().c_str());
            }
            document.records.push_back(std::move(copy));
        }
        std::string why;
        if (!pelx::writeFileAtomically(path, pelx::ann::serialize(document), &why)) {
            m_lastError = why.empty() ? "the file cannot be written" : why;
            return FALSE;
        }
        m_lastError.clear();
        return TRUE;
    } catch (const std::exception&) {
        m_lastError = "out of memory writing the annotation file";
        return FALSE;
    }
}

// Clears the records only; the base image, description and last error stay.
void CAnnFile::RemoveAll() {
    m_records.clear();
}

// A position is the record's index plus one, so that nullptr is past the end.
CAnnObject* CAnnFile::at(POSITION pos) const {
    const auto index = reinterpret_cast<uintptr_t>(pos);
    if (index == 0 || index > m_records.size())
        return nullptr;
    return m_records[index - 1].get();
}

POSITION CAnnFile::GetHeadPos() const {
    return m_records.empty() ? nullptr : reinterpret_cast<POSITION>(uintptr_t{1});
}

// The record is fetched before `pos` moves. With two records, position 1 yields the first and
// becomes 2, then 2 yields the second and becomes nullptr. A position out of range yields nullptr
// and also ends the walk.
CAnnObject* CAnnFile::GetNext(POSITION& pos) const {
    CAnnObject* record = at(pos);
    const auto index = reinterpret_cast<uintptr_t>(pos);
    pos = (record && index < m_records.size()) ? reinterpret_cast<POSITION>(index + 1) : nullptr;
    return record;
}

// After the push the size equals the new record's index plus one, which is its position. Growing
// the vector moves only the owning pointers, so record pointers handed out earlier stay valid.
POSITION CAnnFile::append(std::unique_ptr<CAnnObject> record, const RECT& rect) {
    record->SetDimensions(rect);
    m_records.push_back(std::move(record));
    return reinterpret_cast<POSITION>(uintptr_t(m_records.size()));
}

POSITION CAnnFile::AddTextObject(int32_t textType, const RECT& rect) {
    auto record = std::make_unique<CAnnTextObject>();
    record->SetType(textType);
    return append(std::move(record), rect);
}

POSITION CAnnFile::AddDrawObject(int32_t drawType, const RECT& rect) {
    auto record = std::make_unique<CAnnDrawObject>();
    record->SetType(drawType);
    return append(std::move(record), rect);
}

POSITION CAnnFile::AddBitmapObject(const RECT& rect) {
    return append(std::make_unique<CAnnBitmapObject>(), rect);
}

// The field type is checked before the cast, since static_cast itself would accept a record of the
// wrong class.
CAnnTextObject* CAnnFile::GetTextObject(POSITION pos) const {
    CAnnObject* r = at(pos);
    return r && r->GetFieldType() == FT_TEXT ? static_cast<CAnnTextObject*>(r) : nullptr;
}
CAnnDrawObject* CAnnFile::GetDrawObject(POSITION pos) const {
    CAnnObject* r = at(pos);
    return r && r->GetFieldType() == FT_DRAW ? static_cast<CAnnDrawObject*>(r) : nullptr;
}
CAnnBitmapObject* CAnnFile::GetBitmapObject(POSITION pos) const {
    CAnnObject* r = at(pos);
    return r && r->GetFieldType() == FT_BITMAP ? static_cast<CAnnBitmapObject*>(r) : nullptr;
}
