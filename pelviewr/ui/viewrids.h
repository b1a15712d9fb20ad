#pragma once
// Numbers of the viewer's commands, resources and controls (the resource
// table is resources/lang/ENU/pelvwr03.txt).

#include <cstdint>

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
constexpr int IDC_EMAIL_FORMAT = 7193;
constexpr int IDC_EMAIL_KEEP = 7194;
constexpr int IDC_EMAIL_FOLDER = 7195;
constexpr int IDC_EMAIL_BROWSE = 7196;
constexpr int IDC_EMAIL_BROWSE2 = 7197;

// Hints of UpdateAllViews.
constexpr LPARAM HINT_DISPLAY = 1;
constexpr LPARAM HINT_SECOND_DISPLAY = 16;

// The page view: commands, hints, messages, texts and places of failure.
constexpr UINT ID_ZOOM_IN = 36261;
constexpr UINT ID_ZOOM_OUT = 36262;
constexpr UINT ID_FIT_WIDTH = 36305;
constexpr UINT ID_TRUE_SIZE = 36313;
constexpr UINT ID_ZOOM_100 = 36222;
constexpr UINT ID_ZOOM_DIALOG = 36223;
constexpr UINT ID_FIT_WINDOW = 36224;
constexpr UINT ID_FIT_FRAME = 36225;
constexpr UINT ID_TRANSITIONS = 36226;
constexpr UINT ID_PAGE_PREV = 36256;
constexpr UINT ID_PAGE_NEXT = 36257;
constexpr UINT ID_SELECT_ALL = 36310;
constexpr UINT ID_PAN_MODE = 36289;
constexpr UINT ID_REGION_MODE = 36355;
constexpr UINT ID_TOOL_NONE = 36287;
constexpr UINT ID_DELETE_OBJECTS = 36284;
constexpr UINT ID_ALIGN_LEFT = 36345;
constexpr UINT ID_ALIGN_RIGHT = 36346;
constexpr UINT ID_ALIGN_TOP = 36347;
constexpr UINT ID_ALIGN_BOTTOM = 36348;
constexpr UINT ID_SAME_WIDTH = 36349;
constexpr UINT ID_SAME_HEIGHT = 36350;
constexpr UINT ID_SAME_SIZE = 36351;
constexpr UINT ID_BRING_TO_FRONT = 36353;
constexpr UINT ID_SEND_TO_BACK = 36354;
constexpr UINT ID_FLIP = 36168;
constexpr UINT ID_MIRROR = 36169;
constexpr UINT ID_ROTATE_90 = 36173;
constexpr UINT ID_ROTATE_180 = 36174;
constexpr UINT ID_ROTATE_270 = 36175;
constexpr UINT ID_GREY_SCALE = 36197;
constexpr UINT ID_DESPECKLE = 36199;
constexpr UINT ID_AUTO_LEVEL = 36205;
constexpr UINT ID_EDIT_UNDO = 57643;
constexpr UINT ID_FAX_PREVIEW_CLOSE = 36352;
constexpr UINT ID_NOTHING = 36266;
constexpr UINT IDS_NO_REGION = 3402;
constexpr UINT IDS_MEASURE_INCHES = 7603;
constexpr UINT IDS_MEASURE_CM = 7604;
constexpr UINT IDS_ZOOM_TITLE = 7560;
constexpr UINT IDS_ZOOM_LABEL = 7461;
constexpr UINT IDM_OBJECT_MENU = 3526;
constexpr UINT IDM_TEXT_MENU = 3528;
constexpr UINT IDB_PANE = 3517;
constexpr UINT IDC_REGION_CURSOR = 3412;
constexpr UINT IDC_PAN_CURSOR = 3427;
constexpr UINT WM_VIEW_PALETTE = 0x0400;  // WM_USER: wParam a window, lParam 1 background
constexpr uintptr_t TIMER_ANTS = 100;
constexpr UINT ANTS_INTERVAL_MS = 200;
// Hints of the page view's update.
constexpr LPARAM HINT_PALETTE = 1;              // bit: rebuild the palette, repaint
constexpr LPARAM HINT_PAGE_RECT = 2;            // bit: page rectangle and scroll sizes
constexpr LPARAM HINT_REPAINT = 16;             // repaint without erasing
constexpr LPARAM HINT_OBJECT = 32;              // repaint one object
constexpr LPARAM HINT_OBJECT_LIST = 48;         // repaint a list (default the selection)
constexpr LPARAM HINT_OBJECT_LIST_REMOVE = 64;  // ... and deselect them
constexpr LPARAM HINT_PAGE_REPLACED = 19;       // after a page image is replaced
constexpr int CONTEXT_FLIP = 808200;
constexpr int CONTEXT_MIRROR = 808400;
constexpr int CONTEXT_ROTATE_90 = 808700;
constexpr int CONTEXT_ROTATE_180 = 808500;
constexpr int CONTEXT_ROTATE_270 = 808600;
constexpr int CONTEXT_GREY_SCALE = 804200;
constexpr int CONTEXT_DESPECKLE = 804800;
constexpr int CONTEXT_AUTO_LEVEL = 805100;
constexpr int CONTEXT_COPY = 805500;
constexpr int CONTEXT_CUT = 805700;
constexpr int CONTEXT_CUT_FILL = 805701;
constexpr int CONTEXT_CROP = 805600;
constexpr int CONTEXT_PASTE = 806000;
constexpr int CONTEXT_MERGE = 800100;
constexpr uint64_t kClipboardLimitBytes = 16000000;

// Imaging failures are reported with the place they happened.
constexpr int CONTEXT_OPEN_FILE = 5100100;

}  // namespace pelx::viewer
