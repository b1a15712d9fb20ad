/*
 * Translates the virtual-key codes of Windows messages into a Qt key and the text that key would
 * type, with key 0 for codes it does not cover.
 */
#include "keys.h"

#include <Qt>

namespace pelx::sif {

// Navigation and control keys are looked up one by one; digits and letters are computed, since
// their codes equal the ASCII characters '0' to '9' and 'A' to 'Z'.
QtKey qtKeyOf(WPARAM vk) {
    switch (vk) {
        case 0x08:
            return {Qt::Key_Backspace, {}};
        case 0x09:
            return {Qt::Key_Tab, QStringLiteral("\t")};
        case 0x0D:
            return {Qt::Key_Return, QStringLiteral("\r")};
        case 0x1B:
            return {Qt::Key_Escape, {}};
        case 0x20:
            return {Qt::Key_Space, QStringLiteral(" ")};
        case 0x21:
            return {Qt::Key_PageUp, {}};
        case 0x22:
            return {Qt::Key_PageDown, {}};
        case 0x23:
            return {Qt::Key_End, {}};
        case 0x24:
            return {Qt::Key_Home, {}};
        case 0x25:
            return {Qt::Key_Left, {}};
        case 0x26:
            return {Qt::Key_Up, {}};
        case 0x27:
            return {Qt::Key_Right, {}};
        case 0x28:
            return {Qt::Key_Down, {}};
        case 0x70:
            return {Qt::Key_F1, {}};
        default:
            break;
    }
    if (vk >= '0' && vk <= '9')
        return {static_cast<int>(Qt::Key_0 + (vk - '0')), QString(QChar(char(vk)))};
    // Qt::Key_A to Qt::Key_Z run in sequence too. 0x43, for example, is 2 past 'A' and gives
    // Qt::Key_C with the text "c".
    if (vk >= 'A' && vk <= 'Z')
        return {static_cast<int>(Qt::Key_A + (vk - 'A')), QString(QChar(char(vk - 'A' + 'a')))};
    return {};
}

}  // namespace pelx::sif
