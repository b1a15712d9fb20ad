/*
 * Lists an ini section in a box in two stages: the key names are first read as one block into a
 * growing buffer, then each key becomes an entry. A combo box needs only the names, while a list
 * box makes a second profile read per key to attach its value. The box is emptied before the
 * arguments are checked, so a null file or section leaves it empty.
 */
#include "pelx/utils/inilist.h"

#include <QComboBox>
#include <QListWidget>
#include <QString>
#include <cstring>
#include <string>
#include <vector>

#include "pelx/config/prodconfig.h"
#include "pelx/profile.h"
#include "pelx/utils/textbuffers.h"

namespace {

constexpr int kItemMax = 255;

// The section's keys, the list buffer doubled until it fits.
std::vector<std::string> sectionKeys(const char* ini, const char* section) {
    std::vector<char> buf(256);
    while (true) {
        if (!ValidateBuffer(buf.data(), buf.size(), "FillIniList"))
            return {};
        // A null key name asks for the section's key names, each ended by a zero byte, with one
        // more zero after the last. A cut list is reported as size minus 2, so 254 from the
        // 256-byte buffer fails the test below and the read is repeated with 512. Growth stops at
        // 16 MiB.
        const DWORD n = GetPrivateProfileString(section, nullptr, "", buf.data(),
                                                static_cast<DWORD>(buf.size()), ini);
        if (n + 2 < buf.size() || buf.size() >= (1u << 24))
            break;
        buf.resize(buf.size() * 2);
    }
    std::vector<std::string> keys;
    for (const char* p = buf.data(); *p; p += std::strlen(p) + 1)
        keys.emplace_back(p);
    return keys;
}

}  // namespace

int FillIniList(QWidget* box, const char* iniFile, const char* section) {
    auto* combo = qobject_cast<QComboBox*>(box);
    auto* list = qobject_cast<QListWidget*>(box);
    if (!combo && !list)
        return 0;
    box->setUpdatesEnabled(false);
    if (combo)
        combo->clear();
    else
        list->clear();
    int added = 0;
    if (iniFile && section) {
        for (const std::string& key : sectionKeys(iniFile, section)) {
            const QString name = QString::fromStdString(key);
            if (combo) {
                combo->addItem(name);
            } else {
                char value[kItemMax + 1];
                GetIniString(section, key.c_str(), value, sizeof value, iniFile, INI_FLAGS_RAW);
                // Key, tab and value share the item's 255 characters.
                const std::string item = (key + '\t' + value).substr(0, kItemMax);
                // A key of 255 bytes or more pushes the tab out of the item, and the data is then
                // an empty string. A key of 250 leaves room for 4 bytes of value.
                const auto tab = item.find('\t');
                auto* entry = new QListWidgetItem(name);
                entry->setData(Qt::UserRole, tab == std::string::npos
                                                 ? QString()
                                                 : QString::fromStdString(item.substr(tab + 1)));
                // The list widget takes ownership of the entry, so it is not deleted here.
                list->addItem(entry);
            }
            ++added;
        }
    }
    box->setUpdatesEnabled(true);
    box->update();
    return added;
}
