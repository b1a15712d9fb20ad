// A module with the export a fax scan request names; it writes what it was
// called with into the file $PELX_FAXDONE_RECORD.

#include <cstdlib>
#include <fstream>

#include "pelvdi03.h"

extern "C" __attribute__((visibility("default"))) LONG PROP_FinishFaxScan(const char* text,
                                                                          LONG status, DWORD pages,
                                                                          const char* file, DWORD) {
    if (const char* record = std::getenv("PELX_FAXDONE_RECORD"))
        std::ofstream(record) << (text ? text : "") << "\n"
                              << status << "\n"
                              << pages << "\n"
                              << (file ? file : "") << "\n";
    return 1;
}
