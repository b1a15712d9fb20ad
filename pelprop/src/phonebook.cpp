// Command 34574 of the menus: the device's phone book.

#include "moduleres.h"
#include "pelabp03.h"
#include "pelprp03.h"

namespace pelx::prop {

void showPhoneBook(HWND window, DWORD deviceId) {
    const DWORD book = abpRegisterClient("PROP_PHONEBOOK");
    if (!book)
        return;
    abpPhonebookModalDialog(book, window, deviceId, 0);
    abpUnregisterClient(book);
}

}  // namespace pelx::prop
