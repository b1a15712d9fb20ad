#pragma once
// The viewer document's rules that need no window: error contexts, the sizes
// of new pages and cover pages, the names of base images and previews, the
// Save As filter lists and the cover-page folder test.

#include <cstdint>
#include <string>
#include <string_view>

namespace pelx::viewer {

// Texts of the document's questions (resource strings).
inline constexpr unsigned kSaveFilterMorePages = 7416;
inline constexpr unsigned kMsgCoverFolder = 7438;
inline constexpr unsigned kMsgCoverFolderCaption = 7459;
inline constexpr unsigned kMsgFpxImages = 7594;
inline constexpr unsigned kMsgFpxImagesCaption = 7597;
inline constexpr unsigned kMsgOnlyCurrentPage = 7640;
inline constexpr unsigned kEmailPdfItem = 7641;  // the e-mail bar's PDF entry

// Where an imaging failure of a document happened (the error reporter's
// context numbers).
inline constexpr int kContextAddFile = 400300;      // -a: the file's first page
inline constexpr int kContextAddFilePage = 400301;  // -a: a further page
inline constexpr int kContextCapture = 403000;      // new document from the screen
inline constexpr int kContextOpen = 403200;         // opening (deferred to the application)
inline constexpr int kContextBlankPage = 403300;    // new blank page
inline constexpr int kContextCoverTemplate = 403400;
inline constexpr int kContextSavePage = 405300;

// A new blank page: 864 x 1000 pixels at 100 dots per inch, white, 24 bits.
inline constexpr int32_t kBlankPageWidth = 864;
inline constexpr int32_t kBlankPageHeight = 1000;
// Cover pages are saved 1728 pixels wide (a fax line) at 200 dots per inch,
// with a 102 x 132 preview bitmap beside them.
inline constexpr int32_t kCoverPageWidth = 1728;
inline constexpr int32_t kCoverPageResolution = 200;
inline constexpr int32_t kCoverPreviewWidth = 102;
inline constexpr int32_t kCoverPreviewHeight = 132;
inline constexpr int32_t kBlankCoverHeight = 2200;  // 11 inches
inline constexpr const char* kCoverTemplateName = "template.cvr";

// The extension's position in a path: the index after its last "." (in the
// file name); the path's length when it has none.
int extensionOffset(std::string_view path);

// The name of the base image an annotation file or cover page saved as
// `savePath` writes: the path with its extension (at extOffset) replaced by
// "tif" (a cover page of 1 bit), "jpg" (a deeper cover page) or "dcx" (an
// annotation file).
std::string baseImageName(std::string_view savePath, int extOffset, bool coverPage,
                          int bitsPerPixel);
// True when saving an annotation file or cover page as savePath needs a new
// base image: there is none, the document was not opened from a file, it is
// saved under another name (case ignored), or the opened file is its own
// base image.
bool needsNewBaseImage(std::string_view imagePath, std::string_view openedPath,
                       std::string_view savePath);
// The height of a cover page scaled to kCoverPageWidth (64-bit arithmetic; at
// least 1).
int32_t coverPageHeight(int32_t width, int32_t height);
// The size of a page resampled to `dpi` from its resolution (the size kept
// for a resolution of 0).
struct PageSize {
    int32_t width = 0;
    int32_t height = 0;
};
PageSize resampledSize(int32_t width, int32_t height, int32_t xResolution, int32_t yResolution,
                       int32_t dpi);

// The Save As dialog's type proposal: the document's type, but a scanned
// document is proposed as a bitmap unless its type is `keptType` (TIFF for
// the framework's Save As, PCX for the page view's).
int proposedSaveType(int type, bool scanned, int keptType);
// The name proposed for a document without a path: its title cut before the
// first of "#%;/\".
std::string saveNameProposal(std::string_view title);

// The Save As filter list: the one-page list followed by its "all" entries,
// or the list for several pages; then our own entries (PDF).
std::string saveAsFilter(int pageCount, const std::string& onePage, const std::string& all,
                         const std::string& morePages);
// The filter index of the PDF entry in that list.
int pdfFilterIndex(int pageCount, const std::string& onePage, const std::string& all,
                   const std::string& morePages);
// The type chosen in the Save As dialog: by the index's table, PDF for the
// PDF entry, else (and for "ann" or "pdf" names whatever the index) by the
// extension of the chosen path.
int typeFromSaveAs(int index, int pageCount, std::string_view chosenPath, int pdfIndex);

// True when `path` lies in `folder` (names compared without case, whole
// components only).
bool liesInFolder(std::string_view path, std::string_view folder);

// A temporary file beside `target` with the same extension (so the kit
// picks the same format from the name), unique for this process.
std::string temporaryBeside(std::string_view target);

}  // namespace pelx::viewer
