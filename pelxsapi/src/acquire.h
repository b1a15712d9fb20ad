#pragma once
// Starting an upload and handling its end.

#include "pelx/scanrecords.h"

namespace pelx::scan {

// Opens an upload session for the next page, names its file and triggers it
// (waiting out a busy device). SCN_OK or SCN_ERR_NOT_STARTED.
SHORT startUpload(HSCANCLIENT client, ScanClientRecord& record);

// UDN_END_OF_DATA with the final status of the upload.
void handleEndOfUpload(HSCANCLIENT client, ScanClientRecord& record, LONG status);

// A button of the busy countdown's status dialog was pressed.
void noteBusyDialogButton(HSCANCLIENT client);

}  // namespace pelx::scan
