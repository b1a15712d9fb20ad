#pragma once
// The device-interface library: how the programs reach the multifunction
// device (scanner, printer, fax, copier). Two devices stand behind it, chosen
// by the "Device" value of the device's registry record: the simulated device
// ("sim", the default) and a SANE scanner ("sane:NAME").
//
// Every program registers a client and passes it to the other calls. Results
// are negative on failure (VDI_E_*); vdiGetErrorString gives a text for every
// status the library returns. Handles are never 0 and belong to the process
// (and client) that made them: a handle of another process or another client
// is refused with a status, never followed.
//
// Work that takes time (uploads, copies, fax scans) runs on the thread that
// started it, driven by that thread's message loop (timers of a hidden window
// of the window layer); its notices are posted messages. The thread must pump
// messages for the work to go on.

#include <cstddef>
#include <cstdint>

#include "pelx/wintypes.h"

using HVDICLIENT = DWORD;    // a program's registration; 0 is never valid
using HUPDNSESSION = DWORD;  // an upload, download or copy session; 0 is never valid

// ---- Status codes -----------------------------------------------------------
constexpr LONG VDI_OK = 0;
// Calls and arguments.
constexpr LONG VDI_E_INVALID_CLIENT = -1001;    // not a live client of this process
constexpr LONG VDI_E_INVALID_ARGUMENT = -1002;  // missing pointer or value out of range
constexpr LONG VDI_E_BUFFER_TOO_SMALL = -1003;  // the value does not fit the buffer
constexpr LONG VDI_E_INVALID_SESSION = -1004;   // not a live session of this process
constexpr LONG VDI_E_NO_DEVICE = -1005;         // no device installed under that number
constexpr LONG VDI_E_NO_PORT = -1006;           // no device on that port
constexpr LONG VDI_E_STATE_IO = -1007;          // the device's state file cannot be used
constexpr LONG VDI_E_SEQUENCE = -1008;          // the call does not fit the session's state
constexpr LONG VDI_E_RECORD_LENGTH = -1009;     // a record of the wrong length or size field
constexpr LONG VDI_E_PATH_TOO_LONG = -1010;  // a text does not fit (or is not ended in) its field
constexpr LONG VDI_E_DOX_NOT_REGISTERED = -1011;  // vdiDOXRegister was not called
constexpr LONG VDI_E_UNKNOWN_OBJECT = -1012;      // the device has no object of that number
constexpr LONG VDI_E_OBJECT_TYPE = -1013;         // type or length does not suit the object
constexpr LONG VDI_E_READ_ONLY = -1014;           // the object cannot be written
constexpr LONG VDI_E_UNKNOWN_PARAMETER = -1015;   // the device has no parameter of that number
constexpr LONG VDI_E_UNKNOWN_REQUEST = -1016;     // a command request type that is not known
constexpr LONG VDI_E_LAUNCH_FAILED = -1017;       // the program or document could not be started
constexpr LONG VDI_E_UNSUPPORTED_FORMAT = -1018;  // a page-file format code that is not known
constexpr LONG VDI_E_FILE_WRITE = -1019;          // the page file could not be written
constexpr LONG VDI_E_NO_MEMORY = -1020;
constexpr LONG VDI_E_BAD_VALUE = -1021;      // a value the object or parameter does not take
constexpr LONG VDI_E_NOT_SUPPORTED = -1022;  // an information item the device does not give
constexpr LONG VDI_E_NO_WINDOW = -1023;      // the session's window does not exist
// The device.
constexpr LONG VDI_E_OFFLINE = -1101;          // the device is off-line
constexpr LONG VDI_E_NOT_CONNECTED = -1102;    // the device is not connected
constexpr LONG VDI_E_CONNECTION_LOST = -1103;  // the connection broke during the work
constexpr LONG VDI_E_PORT_TEST = -1104;        // the port test failed
constexpr LONG VDI_E_SCANNER_OPEN = -1201;     // the scanner could not be opened
constexpr LONG VDI_E_SCANNER_IO = -1202;       // the scanner reported an error while scanning
constexpr LONG VDI_E_SCANNER_OPTION = -1203;   // the scanner refused a setting
constexpr LONG VDI_E_NO_PAPER = -267;          // no paper in the feeder
constexpr LONG VDI_E_BUSY = -780;              // the device is busy (see object 158)
constexpr LONG VDI_W_CACHED = -1281;           // off-line: the last known value was given
// Ends of an upload (the status of UDN_END_OF_DATA).
constexpr LONG VDI_E_CANCELLED_AT_DEVICE = -1831;  // stopped at the device
constexpr LONG VDI_E_ABORTED = -1832;              // vdiUpDnAbort
constexpr LONG VDI_E_CANCELLED_BY_RECEIVER =
    -1911;                                // the peek function answered cancel (or failed)
constexpr LONG VDI_E_SHORT_PAGE = -1935;  // stopped early; the rows received were kept
// Device errors of copies and prints (-1924 .. -1908).
constexpr LONG VDI_E_DEVICE_NOT_RESPONDING = -1924;
constexpr LONG VDI_E_MEMORY_FULL = -1923;
constexpr LONG VDI_E_TONER_OUT = -1922;
constexpr LONG VDI_E_PRINTER_JAM = -1921;
constexpr LONG VDI_E_PRINTER_PAPER_OUT = -1920;
constexpr LONG VDI_E_COVER_OPEN = -1919;
constexpr LONG VDI_E_NO_DOCUMENT = -1918;  // a copy was started with an empty feeder
constexpr LONG VDI_E_FEEDER_JAM = -1917;
constexpr LONG VDI_E_SCAN_FAILED = -1915;
constexpr LONG VDI_E_SCAN_TIMEOUT = -1914;
constexpr LONG VDI_E_SCAN_LAMP = -1913;
constexpr LONG VDI_E_PRINT_FAILED = -1910;
constexpr LONG VDI_E_PRINTER_OFFLINE = -1909;
constexpr LONG VDI_E_PRINTER_TIMEOUT = -1908;

// ---- Information items (vdiDevGetInfo) ------------------------------------------
constexpr int VDI_INFO_PORT_ID = 9;  // negative: no port
constexpr int VDI_INFO_DEVICE_ID = 10;
constexpr int VDI_INFO_NATIVE_RES = 11;   // dots per inch
constexpr int VDI_INFO_MAX_RES = 12;      // with enlargement
constexpr int VDI_INFO_CAN_FORWARD = 13;  // 1: faxes can be forwarded
constexpr int VDI_INFO_PHONE_EDIT = 14;   // 1: access-code edit and forwarding numbers
constexpr int VDI_INFO_DIAL_PREFIX = 17;  // 1: the dial-prefix switch (object 45)
constexpr int VDI_INFO_COPY_COUNT = 18;   // default copy count for the copy dialog
constexpr int VDI_INFO_COPY_EXTRA = 19;   // default extra choice of the copy dialog
constexpr int VDI_INFO_SCAN_AREA =
    20;  // width low word, length high word, in pixels at the maximum resolution
constexpr int VDI_INFO_NO_RECEIVE_SWITCH = 21;  // nonzero: parameter 160 is fixed at 1

// ---- Device objects ---------------------------------------------------------------
// Value types as the objects report and take them.
constexpr WORD VDI_TYPE_ENUM = 1;        // 2 bytes
constexpr WORD VDI_TYPE_INTEGER = 2;     // 4 bytes, signed
constexpr WORD VDI_TYPE_COLLECTION = 3;  // 2 bytes of flag bits
constexpr WORD VDI_TYPE_TEXT = 4;        // up to the object's length, zero-terminated on read
constexpr WORD VDI_TYPE_BYTES = 5;       // the object's length
constexpr WORD VDI_TYPE_VALUE32 = 8;     // 4 bytes, unsigned

constexpr WORD VDI_OBJ_SERVICE_ACTION = 10;
constexpr WORD VDI_OBJ_FAX_NUMBER = 31;
constexpr WORD VDI_OBJ_FAX_HEADER = 32;
constexpr WORD VDI_OBJ_RECEIVE_REDUCE = 34;
constexpr WORD VDI_OBJ_RECEIVE_MODE = 35;
constexpr WORD VDI_OBJ_KEY_SOUND = 38;
constexpr WORD VDI_OBJ_VOLUME = 39;
constexpr WORD VDI_OBJ_ACCESS_CODE = 41;
constexpr WORD VDI_OBJ_DIAL_PREFIX = 45;
constexpr WORD VDI_OBJ_ANSWER_MODE = 46;
constexpr WORD VDI_OBJ_END_SOUND = 47;
constexpr WORD VDI_OBJ_RING_COUNT = 48;
constexpr WORD VDI_OBJ_RING_COUNT_MIN = 49;
constexpr WORD VDI_OBJ_RING_COUNT_MAX = 50;
constexpr WORD VDI_OBJ_RING_PATTERN = 51;
constexpr WORD VDI_OBJ_RECEIVE_PRINT = 54;
constexpr WORD VDI_OBJ_DIAL_MODE = 55;
constexpr WORD VDI_OBJ_REDIAL_COUNT = 59;
constexpr WORD VDI_OBJ_REDIAL = 61;
constexpr WORD VDI_OBJ_FAX_CONTRAST = 64;
constexpr WORD VDI_OBJ_FAX_RESOLUTION = 65;  // 8 bytes: x (16-bit big-endian), 0, 0, y, 0, 0
constexpr WORD VDI_OBJ_FAX_PHOTO = 66;
constexpr WORD VDI_OBJ_FORWARD_START = 67;  // 7 bytes: year-1900, month, day, weekday, h, m, s
constexpr WORD VDI_OBJ_FORWARD_STOP = 68;
constexpr WORD VDI_OBJ_FORWARD_NUMBER = 69;
constexpr WORD VDI_OBJ_FEEDER_STATUS = 86;    // flag bits VDI_FEEDER_*
constexpr WORD VDI_OBJ_PAPER_SIZE = 103;      // 2 letter, 3 legal, 26 A4
constexpr WORD VDI_OBJ_COLOUR_SETTING = 153;  // 18 bytes: nine 16-bit big-endian numbers
constexpr WORD VDI_OBJ_BUSY_STATE = 158;      // flag bits VDI_BUSY_*
constexpr WORD VDI_OBJ_COPY_TASK = 170;       // 1 while a copy task is set up from the desktop
constexpr WORD VDI_OBJ_COPY_UI = 171;         // 1 while a copy dialog is open on the desktop

// Object 86.
constexpr BYTE VDI_FEEDER_LOADED = 0x01;   // paper waits in the feeder
constexpr BYTE VDI_FEEDER_FEEDING = 0x02;  // a sheet is being scanned
constexpr BYTE VDI_FEEDER_EMPTY = 0x04;
constexpr BYTE VDI_FEEDER_JAMMED = 0x10;
// Object 158.
constexpr DWORD VDI_BUSY_SCANNING = 0x20000;  // an upload or copy of some program runs
constexpr DWORD VDI_BUSY_DEVICE = 0x80000;    // the device is busy with a task of its own

// ---- Sessions -------------------------------------------------------------------------
constexpr DWORD VDI_SESSION_SCAN_UPLOAD = 13;  // the kind vdiUpDnCreate takes

// Notices of an upload session: `message` posted to the session's window
// with one of these in wParam.
constexpr WPARAM UDN_END_OF_DATA = 0x400;  // lParam: final status (>= 0, or VDI_E_* above)
constexpr WPARAM UDN_NEW_PAGE = 0x1000;    // lParam: the page number, from 1
// Copy sessions post their end as `message` with this word and the status.
constexpr WPARAM UDN_COPY_END = 1024;

// The mode word of vdiUpDnCreate.
constexpr DWORD UDM_LAYOUT_MASK = 0x000F;
constexpr DWORD UDM_LAYOUT_BMPFILE = 0x0005;  // memory images are Windows bitmap files
constexpr DWORD UDM_LAYOUT_DIB = 0x0006;      // memory images are packed bitmaps
constexpr DWORD UDM_WRITE_FILE = 0x0008;      // write the configured page file
constexpr DWORD UDM_INDICATORS = 0x0010;      // the caller shows progress (no effect here)
constexpr DWORD UDM_MEMORY_IMAGE = 0x0080;    // post-processing always hands back a memory image
constexpr DWORD UDM_PEEK_ROWS = 0x0100;       // rows go to the peek function
constexpr DWORD UDM_NOTIFY_END = 0x0400;      // post UDN_END_OF_DATA
constexpr DWORD UDM_NOTIFY_PAGES = 0x1000;    // post UDN_NEW_PAGE

// Page-file format codes of the upload configuration.
constexpr WORD VDI_FORMAT_JPEG = 7;
constexpr WORD VDI_FORMAT_DCX = 11;
constexpr WORD VDI_FORMAT_TIFF = 12;  // 1 bit: CCITT group 4; grey and colour: LZW
constexpr WORD VDI_FORMAT_BMP = 14;

#pragma pack(push, 1)
// Scan settings (vdiUpDnSetScanParms), 24 bytes, little-endian.
struct VDISCANPARMS {
    WORD wSize;          //  0 24
    WORD wBitsPerPixel;  //  2 1, 8 or 24
    WORD wResolution;    //  4 dots per inch the device scans at (up to item 11)
    WORD wContrast;      //  6 0..100, 50 normal
    WORD wCompression;   //  8 JPEG compression factor (0: default)
    WORD wEnlarge;       // 10 0 or 1: none; 2 or 4: the page is enlarged by it
    DWORD dwCrop;        // 12 0 none, 1 crop, 2 crop and straighten
    DWORD dwOcrScan;     // 16 nonzero: the page is for text recognition
    DWORD dwScanMode;    // 20 0..3
};
static_assert(sizeof(VDISCANPARMS) == 24);

// The page file of an upload (vdiUpDnCfgUpload), 286 bytes.
struct VDIUPLOADCFG {
    char szPath[280];  //   0 full path, zero-terminated
    WORD wPageCount;   // 280 most pages written into the file (500 for DCX)
    WORD wReserved;    // 282 0
    WORD wFormat;      // 284 VDI_FORMAT_*
};
static_assert(sizeof(VDIUPLOADCFG) == 286);

// vdiCommandRequest type 2: start a program or open a document, 904 bytes.
struct VDIRUNPROGRAMREQUEST {
    char szVerb[50];         //   0 "open" (or empty)
    char szFile[280];        //  50 program or document
    char szParameters[280];  // 330 split as a Windows command line; never through a shell
    char szDirectory[280];   // 610 working directory, empty: the caller's
    WORD wValue1;            // 890
    WORD wValue2;            // 892
    WORD wShow;              // 894
    DWORD hwndAnswer;        // 896 window told the launch result, 0 none
    DWORD msgAnswer;         // 900 message it is told with; lParam: result (>= 32: started)
};
static_assert(sizeof(VDIRUNPROGRAMREQUEST) == 904);

// vdiCommandRequest type 4: scan the feeder for a fax, 658 bytes.
struct VDIFAXSCANREQUEST {
    DWORD dwReserved0;   //   0 0
    DWORD dwReserved1;   //   4 0
    DWORD dwText;        //   8 the caller's text as a vdiTextToken, 0 none
    WORD wTextLength;    //  12 its length with the terminating zero
    char szModule[280];  //  14 module whose export is called when the scan is done
    BYTE reserved[4];    // 294
    char szExport[46];   // 298 name of that export
    char szFile[280];    // 344 the fax file to write
    WORD wValue624;      // 624
    WORD wValue626;      // 626
    WORD wFormat;        // 628 VDI_FORMAT_* (11: DCX)
    DWORD dwValue630;    // 630
    WORD wValue634;      // 634
    WORD wBitsPerPixel;  // 636
    WORD wResolution;    // 638
    WORD wContrast;      // 640
    BYTE zero[16];       // 642
};
static_assert(sizeof(VDIFAXSCANREQUEST) == 658);
#pragma pack(pop)

constexpr DWORD VDI_REQUEST_RUN_PROGRAM = 2;
constexpr DWORD VDI_REQUEST_FAX_SCAN = 4;

// One row of a page as it arrives (top row first). 1 bit: most significant
// bit first, 1 is black. 8 bits: grey, 0 black. 24 bits: blue, green, red.
// pRowData is valid during the call only.
struct PEEKROWREC {
    const BYTE* pRowData;
    DWORD dwLength;  // bytes of the row (no padding)
    DWORD dwWidth;   // pixels
    WORD wBitsPerPixel;
    WORD wReserved;
    DWORD dwRow;   // row number in the page, from 0
    DWORD dwPage;  // page number, from 1
};

// Called for each row. Results: >= 0 go on; VDI_E_CANCELLED_BY_RECEIVER (-1911)
// cancels; VDI_E_SHORT_PAGE (-1935) stops and keeps the rows received; any
// other negative value ends the upload as cancelled (-1911).
typedef LONG (*PEEKFUNC)(DWORD value, PEEKROWREC* row, void* data);

// The export a fax scan request names is called like this when the scan is
// done: the caller's text, the final status, the pages written, the fax file
// and 0.
typedef LONG (*VDIFAXSCANDONEPROC)(const char* text, LONG status, DWORD pages, const char* file,
                                   DWORD reserved);

extern "C" {

// ---- Clients and devices --------------------------------------------------------
// Registers a client on the default device. flags: 2 from the scan library,
// else 0. 0 on failure.
HVDICLIENT vdiRegisterClient(const char* name, DWORD flags);
// Ends the client: its sessions are destroyed, its device-object access ends.
LONG vdiUnregisterClient(HVDICLIENT client);
// Moves the client to the device on that port / with that ID (0: default).
LONG vdiDevConnectPortID(HVDICLIENT client, LONG portId);
LONG vdiDevConnectDevID(HVDICLIENT client, DWORD deviceId);
// Nonzero when the device is on-line and connected.
LONG vdiDevOnline(HVDICLIENT client);
// The value of an information item (VDI_INFO_*), or a negative status.
LONG vdiDevGetInfo(HVDICLIENT client, int item);
// Ini file paths. Length of the path (> 0) or a negative status; a path
// that does not fit is not cut: VDI_E_BUFFER_TOO_SMALL.
LONG vdiGetProdIniFileName(HVDICLIENT client, char* buffer, int size);
LONG vdiGetDevIniFileName(HVDICLIENT client, char* buffer, int size);
// Text of a status, cut to fit and terminated. Length of the text.
LONG vdiGetErrorString(LONG status, char* buffer, int size);
// Negative when the port test fails.
LONG vdiDevTestPort(HVDICLIENT client, DWORD a, DWORD b, DWORD c, DWORD d);
// Adds increment to a usage counter of the device (0: default device). The
// new count, or a negative status.
LONG vdiDevUpdatePCCounter(DWORD deviceId, DWORD counter, LONG increment);

// ---- Device objects -----------------------------------------------------------------
// Opens device-object access. With a window, changes of the objects enabled
// below are announced by posting `message` to it (wParam: the client; lParam
// low word 0: changes wait for vdiDOXReadTrap, 1: access ends). Nonzero on
// success.
LONG vdiDOXRegister(HVDICLIENT client, HWND window, UINT message);
LONG vdiDOXUnRegister(HVDICLIENT client);
// Announces changes of the objects first..last.
LONG vdiDOXEnableNotification(HVDICLIENT client, DWORD first, DWORD last);
// Takes the oldest waiting change: its object, its value (the bytes, as
// vdiDOXGetObjectValue gives them, into `value` of `size` bytes), length and
// type. 1 for one change, 0 when none waits, negative on failure.
LONG vdiDOXReadTrap(HVDICLIENT client, WORD* object, void* value, DWORD size, DWORD* length,
                    WORD* type);
// Reads an object: its bytes (numbers little-endian; the rest of the buffer
// is zeroed), type and length. The length (>= 0), VDI_W_CACHED when the device
// is off-line, or a negative status. A number read into fewer bytes than its
// size is given when it fits them.
LONG vdiDOXGetObjectValue(HVDICLIENT client, DWORD object, void* buffer, DWORD size, WORD* type,
                          DWORD* length);
// Writes an object; the value as the device holds it afterwards is read back
// into `result` (may be null). The length written (> 0) or a negative status.
LONG vdiDOXSetObjectValue(HVDICLIENT client, DWORD object, const void* data, WORD type,
                          DWORD length, void* result, DWORD resultSize, DWORD* resultLength);
// Writers for settings pages: the value in the object's own type; a failure
// is shown to the user in a message box naming the setting. Binary writes
// the object's length of bytes.
LONG vdiUIMSetDOXInteger(HVDICLIENT client, DWORD object, LONG value, const char* setting);
LONG vdiUIMSetDOXEnum(HVDICLIENT client, DWORD object, LONG value, const char* setting);
LONG vdiUIMSetDOXCollection(HVDICLIENT client, DWORD object, LONG value, const char* setting);
LONG vdiUIMSetDOXString(HVDICLIENT client, DWORD object, const char* value, const char* setting);
LONG vdiUIMSetDOXBinary(HVDICLIENT client, DWORD object, const void* value, const char* setting);

// ---- Parameters -------------------------------------------------------------------------
// 0, VDI_W_CACHED (off-line, last known value) or a negative status.
LONG vdiParmGetInt(HVDICLIENT client, DWORD number, LONG* value);
LONG vdiParmSetInt(HVDICLIENT client, DWORD number, LONG value);

// ---- The device's user interface --------------------------------------------------------
// Nonzero when a scan (copy) may start now. Otherwise *ownerKind is 1 when
// another program holds the scanner, and *busy 1 when the device's own user
// interface (a copy dialog of another program) is in use.
LONG vdiUIMOkayToScan(HVDICLIENT client, LONG* ownerKind, LONG* busy);
LONG vdiUIMOkayToCopy(HVDICLIENT client, LONG* ownerKind, LONG* busy);
LONG vdiUIMSetCopyGloamTaskObject(HVDICLIENT client, LONG on);
LONG vdiUIMSetCopyGloamUIObject(HVDICLIENT client, LONG on);
// Nonzero when paper is in the feeder.
LONG vdiUIMIsDocumentAvailable(HVDICLIENT client);
// Tells the device that an auto-prompt listens for paper. Nonzero.
LONG vdiUIMAutoPromptAvailable(HVDICLIENT client);
// The about box, modal; returns when it is closed.
LONG vdiUIMAboutBox(HWND owner, HVDICLIENT client);
// The device status window (one per process, brought up again if open).
LONG vdiStatDisplayStatus(HVDICLIENT client);

// ---- Uploads ----------------------------------------------------------------------------
// Opens a scan upload session (kind 13). Its notices go to `window` as
// `message`; `mode` is a UDM_* word.
LONG vdiUpDnCreate(HVDICLIENT client, DWORD kind, HWND window, UINT message, DWORD mode,
                   HUPDNSESSION* session);
LONG vdiUpDnSetScanParms(HUPDNSESSION session, const VDISCANPARMS* parms);
LONG vdiUpDnCfgUpload(HUPDNSESSION session, const VDIUPLOADCFG* config);
// `value` comes back as the first argument of every call.
LONG vdiUpDnSetPeekFunc(HUPDNSESSION session, PEEKFUNC function, void* data, DWORD value);
// Starts the upload. VDI_E_BUSY while the device is busy or another upload
// runs; the rest of the result arrives as notices. A failure during the
// upload is posted as UDN_END_OF_DATA with its status as soon as it happens
// (VDI_E_OFFLINE, VDI_E_CONNECTION_LOST, VDI_E_FEEDER_JAM for a sheet the
// device cannot render, an upload error of the device); no file is kept, and
// a sheet whose page failed at the device is still first in its feeder
// (VDI_OBJ_FEEDER_STATUS says paper is loaded).
LONG vdiUpDnTrigger(HUPDNSESSION session);
// After the end of data: crops the pages when the settings ask for it and,
// for a single page cropped or with UDM_MEMORY_IMAGE, gives the page in
// memory (*memoryImage; null for a blank page or when none is made). The
// memory image belongs to the session and lives until vdiUpDnDestroy.
LONG vdiUpDnPostProcess(HUPDNSESSION session, DWORD flags, DWORD reserved, void** memoryImage,
                        DWORD reserved2);
// Stops a running upload: it ends with VDI_E_ABORTED (posted) and keeps no file.
LONG vdiUpDnAbort(HUPDNSESSION session);
// Ends the session (a running upload stops without a notice).
LONG vdiUpDnDestroy(HUPDNSESSION session);

// ---- Copies -------------------------------------------------------------------------------
// The device scans the feeder into its memory (upload) and prints the copies
// (download). The end of each is posted as `message`, UDN_COPY_END, status.
// count: copies (1..99); size: percent (50..200); level: darkness 0..100;
// the other values are kept by the device as given.
LONG vdiUpDnUploadCopy(HVDICLIENT client, HWND window, UINT message, DWORD word, WORD count,
                       WORD layout, WORD level, WORD size, DWORD extra, DWORD first, DWORD list,
                       DWORD reserved, HUPDNSESSION* session);
LONG vdiUpDnDownloadCopy(HVDICLIENT client, HWND window, UINT message, DWORD word, WORD count,
                         WORD layout, WORD level, WORD size, DWORD extra, DWORD first, DWORD list,
                         HUPDNSESSION* session);

// ---- Requests -------------------------------------------------------------------------------
// type 2: VDIRUNPROGRAMREQUEST (904 bytes); 1 when started (the answer is
// posted when a window is given), negative otherwise. type 4:
// VDIFAXSCANREQUEST (658 bytes); 1 when the fax scan was queued.
LONG vdiCommandRequest(DWORD type, const void* record, DWORD length);
// A 32-bit token for a text of this process (the same text, the same token),
// for 32-bit record fields that name a text. 0 for a null text.
DWORD vdiTextToken(const char* text);

}  // extern "C"
