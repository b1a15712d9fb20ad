#pragma once
// Numbers of the viewer's commands, resources and controls (the resource
// table is resources/lang/ENU/pelvwr03.txt).

#include "pelx/wintypes.h"

namespace pelx::viewer {

// Resources.
constexpr UINT IDR_MAINFRAME = 3400;
constexpr UINT IDB_MAIN_TOOLBAR = 3400;
constexpr UINT IDB_ANNOTATION_TOOLBAR = 3425;
constexpr UINT IDB_EMAIL_TOOLBAR = 3524;
constexpr UINT IDB_BACKGROUND = 3527;
constexpr UINT IDD_EMAIL_BAR = 3525;
constexpr UINT IDD_ABOUT = 3413;
constexpr UINT IDS_APP_NAME = 3403;
constexpr UINT IDS_OLE_FAILED = 3437;
constexpr UINT IDS_OPEN_FILTER = 7415;
constexpr UINT IDS_OPEN_FILTER_ALL = 7419;

// Commands.
constexpr UINT ID_FILE_SEND_MAIL = 57612;
constexpr UINT ID_NEW_CAPTURE = 36236;
constexpr UINT ID_NEW_SCAN = 36231;
constexpr UINT ID_NEW_BLANK5 = 36241;
constexpr UINT ID_BW_NORMAL = 36250;
constexpr UINT ID_BW_BLACK = 36251;
constexpr UINT ID_BW_GRAY = 36252;
constexpr UINT ID_PALETTE_AUTO = 36245;
constexpr UINT ID_PALETTE_FIXED = 36246;
constexpr UINT ID_DISPLAY2_OFF = 36248;
constexpr UINT ID_DISPLAY2_ON = 36247;
constexpr UINT ID_THUMBNAILS = 36304;
constexpr UINT ID_HELP_VIEWER = 36303;
constexpr UINT ID_VIEW_FIT = 36266;  // the page view's first command on a new document
constexpr UINT ID_ANNOTATION_BAR = 36301;
constexpr UINT ID_ANNOTATION_MODE = 36294;
constexpr UINT ID_EMAIL_CLOSE = 36358;
constexpr UINT ID_CROP = 36260;
constexpr UINT ID_ROTATE_PANEL = 36337;
constexpr UINT ID_RESIZE_PANEL = 36171;
constexpr UINT ID_HUE_PANEL = 36335;
constexpr UINT ID_BRIGHTNESS_PANEL = 36340;
constexpr UINT ID_SHARPEN_PANEL = 36341;
constexpr UINT ID_PANE_MEASURE = 7605;

// Messages of the main frame.
constexpr UINT WM_VIEWER_PANEL_NOTICE = 0x405;
constexpr UINT WM_VIEWER_SHUTDOWN_EVENT = 0x407;
// Scanning into the viewer: the scan dialog's notice, the acquisition's
// notices, the viewer's own start of the acquisition, and the setup posted
// once the new document is made.
constexpr UINT WM_VIEWER_SCAN_DIALOG = 1026;
constexpr UINT WM_VIEWER_SCAN_NOTIFY = 1027;
constexpr UINT WM_VIEWER_SCAN_ACQUIRE = 1030;
constexpr UINT WM_VIEWER_SCAN_SETUP = 0x7F10;
constexpr UINT ID_SCAN_STOP = 21680;
constexpr UINT ID_SCAN_CANCEL = 21681;
constexpr int CONTEXT_SCAN_ROWS = 405100;
constexpr int CONTEXT_SCAN_RESULT = 405200;

// E-mail bar controls.
constexpr int IDC_EMAIL_LABEL = 7192;
constexpr int IDC_EMAIL_NAME = 7192;  // the name the page is sent under
constexpr int IDC_EMAIL_FORMAT = 7193;
constexpr int IDC_EMAIL_KEEP = 7194;
constexpr int IDC_EMAIL_FOLDER = 7195;
constexpr int IDC_EMAIL_BROWSE = 7196;
constexpr int IDC_EMAIL_BROWSE2 = 7197;

// Hints of UpdateAllViews.
constexpr LPARAM HINT_DISPLAY = 1;
constexpr LPARAM HINT_SECOND_DISPLAY = 16;

// Imaging failures are reported with the place they happened.
constexpr int CONTEXT_OPEN_FILE = 5100100;

}  // namespace pelx::viewer
