/*
 * Converts between a list of annotation records and JSON text. Parsing checks the size, the JSON
 * syntax, the format name and the version, in that order, before it reads the document fields and
 * then each record through a small checked field reader. The first failure stops the parse with a
 * message, and the caller's document is assigned only when everything has been read. Serializing
 * writes the same keys that the reader demands, so a field added on one side must be added on the
 * other.
 */
#include "annformat.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

#include <cmath>
#include <cstdint>
#include <limits>

namespace pelx::ann {
namespace {

// Reads one integer field, refusing a missing key, a non-number, a fraction
// or a value outside [lo, hi].
class FieldReader {
public:
    // Only a reference is kept, so the JSON object must outlive the reader.
    explicit FieldReader(const QJsonObject& object) : m_object(object) {}

    // JSON numbers arrive as doubles, so whole-number and range checks come before the cast, which
    // is undefined for values that do not fit. `out` is written only on success.
    bool integer(const char* key, int64_t lo, int64_t hi, int64_t* out) {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (!v.isDouble())
            return fail(key, "is missing or not a number");
        const double d = v.toDouble();
        if (!std::isfinite(d) || std::floor(d) != d || d < double(lo) || d > double(hi))
            return fail(key, "is out of range");
        *out = static_cast<int64_t>(d);
        return true;
    }
    template <typename T>
    bool as(const char* key, T* out) {
        // The limits of T are the accepted range, so the narrowing cast cannot change the value.
        // For an int32_t, 2147483647 passes, while 2147483648 and 1.5 are both refused. Types of
        // up to 32 bits have limits that a double holds exactly.
        int64_t v = 0;
        if (!integer(key, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), &v))
            return false;
        *out = static_cast<T>(v);
        return true;
    }
    bool boolean(const char* key, bool* out) {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (!v.isBool())
            return fail(key, "is missing or not true/false");
        *out = v.toBool();
        return true;
    }
    // The limit counts UTF-8 bytes, not characters, so a two-byte letter uses up two of them.
    bool text(const char* key, size_t maxBytes, std::string* out) {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (!v.isString())
            return fail(key, "is missing or not a text");
        const QByteArray utf8 = v.toString().toUtf8();
        if (size_t(utf8.size()) > maxBytes)
            return fail(key, "is too long");
        out->assign(utf8.constData(), size_t(utf8.size()));
        return true;
    }
    const std::string& error() const { return m_error; }

private:
    // Returns false so that a reader can record the reason and refuse in one statement. Callers
    // chain reads with && or ||, which stops at the first bad field and keeps its message from
    // being overwritten.
    bool fail(const char* key, const char* what) {
        m_error = std::string("\"") + key + "\" " + what;
        return false;
    }
    const QJsonObject& m_object;
    std::string m_error;
};

// Reads the fields shared by every record class. Nothing is set on the object until all nine have
// been read.
bool readCommon(FieldReader& r, CAnnObject* o) {
    SHORT displayType = 0, page = 0;
    int32_t type = 0, border = 0, rotation = 0;
    LONG x = 0, y = 0, width = 0, height = 0;
    if (!r.as("displayType", &displayType) || !r.as("type", &type) || !r.as("x", &x) ||
        !r.as("y", &y) || !r.as("width", &width) || !r.as("height", &height) ||
        !r.as("border", &border) || !r.as("page", &page) || !r.as("rotation", &rotation))
        return false;
    o->SetDisplayType(displayType);
    o->SetType(type);
    o->SetPosition(x, y);
    o->SetSize(width, height);
    o->SetBorder(border);
    o->SetPageNumber(page);
    o->SetRotation(rotation);
    return true;
}

// Picks the concrete class from the "class" key, then reads the shared fields and that class's
// own. Every listed key is required, and keys not listed are ignored. Returns nullptr with `error`
// set on failure.
std::unique_ptr<CAnnObject> readRecord(const QJsonObject& json, std::string* error) {
    FieldReader r(json);
    const QString kind = json.value(QLatin1String("class")).toString();
    std::unique_ptr<CAnnObject> made;
    bool ok = false;
    if (kind == QLatin1String("text")) {
        auto t = std::make_unique<CAnnTextObject>();
        COLORREF background = 0;
        WORD attribute = 0;
        int32_t fontHeight = 0, reserved = 0, lines = 0;
        std::string fontName, text;
        // The font name limit equals the one SetFontName applies, so a longer name is refused here
        // instead of being shortened without notice.
        ok = readCommon(r, t.get()) && r.as("backgroundColor", &background) &&
             r.as("attribute", &attribute) && r.text("fontName", ANN_FONT_NAME_MAX, &fontName) &&
             r.as("fontHeight", &fontHeight) && r.as("reserved", &reserved) &&
             r.text("text", kMaxTextBytes, &text) && r.as("lines", &lines);
        if (ok) {
            t->SetBackGroundColor(background);
            t->SetAttribute(attribute);
            t->SetFontName(fontName.c_str());
            t->SetFontHeight(fontHeight);
            t->SetReserved(reserved);
            t->SetText(text.c_str());
            t->SetNumLines(lines);
        }
        // The record is handed over even when a read failed; the check after the branches then
        // discards it and reports the reader's message.
        made = std::move(t);
    } else if (kind == QLatin1String("draw")) {
        auto d = std::make_unique<CAnnDrawObject>();
        COLORREF colour = 0, fillColour = 0;
        bool fill = false;
        int32_t lineWidth = 0;
        ok = readCommon(r, d.get()) && r.as("color", &colour) && r.as("fillColor", &fillColour) &&
             r.boolean("fill", &fill) && r.as("lineWidth", &lineWidth);
        if (ok) {
            d->SetColor(colour);
            d->SetFillColor(fillColour);
            d->SetFill(fill);
            d->SetLineWidth(lineWidth);
        }
        made = std::move(d);
    } else if (kind == QLatin1String("bitmap")) {
        auto b = std::make_unique<CAnnBitmapObject>();
        int32_t attribute = 0;
        std::string path;
        ok = readCommon(r, b.get()) && r.as("bitmapAttr", &attribute) &&
             r.text("bitmapPath", 4096, &path);
        if (ok) {
            b->SetBitmapAttr(attribute);
            b->SetBitmapPath(path.c_str());
        }
        made = std::move(b);
    } else {
        *error = "a record of unknown class";
        return nullptr;
    }
    if (!ok) {
        *error = r.error();
        return nullptr;
    }
    return made;
}

// The static casts below rely on GetFieldType matching the object's real class. The switch has no
// default, so a compiler can warn when a new field type is not handled.
QJsonObject writeRecord(const CAnnObject& o) {
    QJsonObject j;
    j.insert(QLatin1String("displayType"), o.GetDisplayType());
    j.insert(QLatin1String("type"), o.GetType());
    j.insert(QLatin1String("x"), o.GetX());
    j.insert(QLatin1String("y"), o.GetY());
    j.insert(QLatin1String("width"), o.GetWidth());
    j.insert(QLatin1String("height"), o.GetHeight());
    j.insert(QLatin1String("border"), o.GetBorder());
    j.insert(QLatin1String("page"), o.GetPageNumber());
    j.insert(QLatin1String("rotation"), o.GetRotation());
    switch (o.GetFieldType()) {
        case FT_TEXT: {
            const auto& t = static_cast<const CAnnTextObject&>(o);
            j.insert(QLatin1String("class"), QLatin1String("text"));
            // Colours are unsigned 32-bit values, which QJsonValue has no constructor for. The
            // signed 64-bit type holds them all without turning large ones negative.
            j.insert(QLatin1String("backgroundColor"), qint64(t.GetBackGroundColor()));
            j.insert(QLatin1String("attribute"), t.GetAttribute());
            j.insert(QLatin1String("fontName"), QString::fromUtf8(t.GetFontName()));
            j.insert(QLatin1String("fontHeight"), t.GetFontHeight());
            j.insert(QLatin1String("reserved"), t.GetReserved());
            j.insert(QLatin1String("text"), QString::fromUtf8(t.GetText()));
            j.insert(QLatin1String("lines"), t.GetNumLines());
            break;
        }
        case FT_DRAW: {
            const auto& d = static_cast<const CAnnDrawObject&>(o);
            j.insert(QLatin1String("class"), QLatin1String("draw"));
            j.insert(QLatin1String("color"), qint64(d.GetColor()));
            j.insert(QLatin1String("fillColor"), qint64(d.GetFillColor()));
            // The comparison turns the BOOL into a real bool, so that JSON gets true or false. The
            // reader refuses a number for this key.
            j.insert(QLatin1String("fill"), d.GetFill() != FALSE);
            j.insert(QLatin1String("lineWidth"), d.GetLineWidth());
            break;
        }
        case FT_BITMAP: {
            const auto& b = static_cast<const CAnnBitmapObject&>(o);
            j.insert(QLatin1String("class"), QLatin1String("bitmap"));
            j.insert(QLatin1String("bitmapAttr"), b.GetBitmapAttr());
            j.insert(QLatin1String("bitmapPath"), QString::fromUtf8(b.GetBitmapPath()));
            break;
        }
        // None of the three record classes reports this type. Such a record would be written
        // without a "class" key, and readRecord would refuse it.
        case FT_UNKNOWN:
            break;
    }
    return j;
}

}  // namespace

bool parse(std::string_view bytes, Document* out, std::string* error) {
    if (bytes.size() > kMaxFileBytes) {
        *error = "the file is too large for an annotation file";
        return false;
    }
    QJsonParseError parseError{};
    // fromRawData wraps the caller's bytes without copying them, so they must stay alive and
    // unchanged during the call.
    const QJsonDocument json = QJsonDocument::fromJson(
        QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())), &parseError);
    if (parseError.error != QJsonParseError::NoError || !json.isObject()) {
        *error = "not an annotation file (damaged or another format)";
        return false;
    }
    const QJsonObject top = json.object();
    // data() is used as a C string, which works because kFormatName views a whole string literal
    // and is therefore followed by a terminator.
    if (top.value(QLatin1String("format")).toString() != QLatin1String(kFormatName.data())) {
        *error = "not an annotation file (another format)";
        return false;
    }
    FieldReader r(top);
    int version = 0;
    if (!r.as("version", &version)) {
        *error = r.error();
        return false;
    }
    // The version is settled before any other field is read, so a file from a later format is
    // reported as such and not as having a missing field. With version 1 current, 2 gives "newer"
    // and 0 gives "unknown".
    if (version != kFormatVersion) {
        *error = version > kFormatVersion ? "written by a newer version" : "unknown version";
        return false;
    }
    // Filled locally and moved to `out` at the very end, so a bad record late in the list leaves
    // the caller's document untouched.
    Document d;
    if (!r.text("baseImage", 4096, &d.baseImage) ||
        !r.text("description", kMaxTextBytes, &d.description)) {
        *error = r.error();
        return false;
    }
    const QJsonValue records = top.value(QLatin1String("records"));
    if (!records.isArray()) {
        *error = "\"records\" is missing or not a list";
        return false;
    }
    const QJsonArray list = records.toArray();
    // The count is checked before it is used to reserve memory.
    if (size_t(list.size()) > kMaxRecords) {
        *error = "too many records";
        return false;
    }
    d.records.reserve(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Messages count records from one, so a fault at index 0 is reported as "record 1".
        if (!list.at(i).isObject()) {
            *error = "record " + std::to_string(i + 1) + " is not an object";
            return false;
        }
        std::string why;
        auto record = readRecord(list.at(i).toObject(), &why);
        if (!record) {
            *error = "record " + std::to_string(i + 1) + ": " + why;
            return false;
        }
        d.records.push_back(std::move(record));
    }
    *out = std::move(d);
    return true;
}

// Paths are written exactly as the document holds them; making them relative to the target folder
// is the caller's job, done in CAnnFile::Write.
std::string serialize(const Document& document) {
    QJsonObject top;
    top.insert(QLatin1String("format"), QLatin1String(kFormatName.data()));
    top.insert(QLatin1String("version"), kFormatVersion);
    top.insert(QLatin1String("baseImage"), QString::fromUtf8(document.baseImage.c_str()));
    top.insert(QLatin1String("description"), QString::fromUtf8(document.description.c_str()));
    QJsonArray records;
    // Array order is list order, so records keep their sequence, and with it their positions,
    // across a write and a read.
    for (const auto& r : document.records)
        records.append(writeRecord(*r));
    top.insert(QLatin1String("records"), records);
    const QByteArray bytes = QJsonDocument(top).toJson(QJsonDocument::Indented);
    return std::string(bytes.constData(), size_t(bytes.size()));
}

}  // namespace pelx::ann
