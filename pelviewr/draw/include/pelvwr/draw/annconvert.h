#pragma once
// Between a document's page objects and the records of an annotation file or
// cover-page template: records become objects when a page is first shown,
// objects become records when the document is saved.

#include <filesystem>
#include <functional>

class CAnnFile;
class CDrawObjList;
class IDrawDocument;
class IDrawView;
namespace pelx::imaging {
struct ImageRecord;
}

// Message shown before a picture of a 1-bit template is converted, and the
// context of a failed conversion.
constexpr unsigned kMsgPictureConverted = 7463;
constexpr int kPictureSaveContext = 400800;

struct RecordsToObjectsContext {
    int pageCount = 0;
    bool coverTemplate = false;
    int zoomPercent = 100;
    int pageYResolution = 200;  // of the page shown, for template font sizes
    IDrawDocument* document = nullptr;
    IDrawView* view = nullptr;
    std::function<CDrawObjList*(int page)> pageList;  // page from 1
    bool loadPictures = true;
};

// Turns every record on a page 1..pageCount into an object at the end of its
// page's list, then empties the file's record list. The number of objects
// made.
int RecordsToObjects(CAnnFile& file, const RecordsToObjectsContext& ctx);

struct ObjectsToRecordsContext {
    int pageCount = 0;
    bool coverTemplate = false;
    int zoomPercent = 100;
    std::function<const CDrawObjList*(int page)> pageList;
    // Depth of a page image (for the picture rule of 1-bit templates).
    std::function<int(int page)> pageBitsPerPixel;
    std::filesystem::path folder;  // the document's folder, for bmapN files
    std::function<void(unsigned message)> inform;
    std::function<void(int result, int context)> report;
};

// Empties the file's records and appends one for every object of pages
// 1..pageCount, in list order. The number of records written.
int ObjectsToRecords(CAnnFile& file, const ObjectsToRecordsContext& ctx);

// Creates the first free "bmapN" (N from 0 to 9999) in the folder
// exclusively, so that no file is overwritten; empty when all are taken or
// the folder cannot be written.
std::filesystem::path CreateBitmapFileName(const std::filesystem::path& folder);
