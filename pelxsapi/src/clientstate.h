#pragma once
// Access to a client's record, and the part of a client's state that holds
// pointers and so stays in its own process.

#include <string>
#include <vector>

#include "pelsci03.h"
#include "pelx/scanrecords.h"

namespace pelx::scan {

// Locks a client's record for one scope. Empty for 0, for a handle that
// names no live block, for a block that is not a client record and for a
// client being unregistered. Window procedures and pumping waits re-enter
// each other, so a record stays allocated while any lock of this process
// still holds it: retireRecord() frees it when the last lock ends.
class RecordLock {
public:
    explicit RecordLock(HSCANCLIENT client);
    ~RecordLock();
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

    explicit operator bool() const { return record_ != nullptr; }
    ScanClientRecord* operator->() const { return record_; }
    ScanClientRecord& operator*() const { return *record_; }
    ScanClientRecord* get() const { return record_; }
    HSCANCLIENT handle() const { return client_; }

private:
    HSCANCLIENT client_;
    ScanClientRecord* record_ = nullptr;
};

// What a client's record cannot share between 64-bit processes, and the files
// its scan wrote.
struct LocalClientState {
    SCNPEEKPROC peekFunction = nullptr;
    void* peekData = nullptr;
    void* memoryImage = nullptr;
    std::vector<std::string> writtenFiles;  // "pelx" N files of the current scan
    bool busyCancelled = false;             // a button of the busy countdown was pressed
    bool stopRequested = false;             // stopWaiting(): the caller's time is up
    LONG failure = 0;                       // the status that ended the scan, 0 for none
    int pagesReceived = 0;                  // pages the device began in the current upload
    int locks = 0;                          // RecordLocks of this process on the record
    bool retired = false;                   // unregistered: freed when the last lock ends
};

// Marks the client's record for freeing (at once when no lock holds it).
void retireRecord(HSCANCLIENT client);

// The entry of `client` in this process (made on first use).
LocalClientState& localState(HSCANCLIENT client);
// The entry when there is one, else null.
LocalClientState* findLocalState(HSCANCLIENT client);
void dropLocalState(HSCANCLIENT client);

// Copies text into a fixed field, cut to fit and always terminated.
void copyField(char* field, std::size_t size, const std::string& text);
template <std::size_t N>
void copyField(char (&field)[N], const std::string& text) {
    copyField(field, N, text);
}
// The text of a fixed field, up to its first zero or its end.
template <std::size_t N>
std::string fieldText(const char (&field)[N]) {
    std::size_t n = 0;
    while (n < N && field[n])
        ++n;
    return std::string(field, n);
}

}  // namespace pelx::scan
