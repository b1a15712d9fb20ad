/*
 * Decides whether a dialog can appear and, where it cannot, puts the box on standard error as a
 * single line. tellUnshown writes and flushes what unshownLine formats; neither of them asks
 * canShowWindows, so the caller has to.
 */
#include "unattended.h"

#include <QApplication>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pelx::msg {
namespace {

bool drawsNowhere(const QString& platform) {
    return platform == QLatin1String("offscreen") || platform.startsWith(QLatin1String("minimal"));
}

bool offscreenAllowed() {
    const char* v = std::getenv("PELX_MSGBOX_SHOW_OFFSCREEN");
    return v && std::strcmp(v, "1") == 0;
}

// Swaps character for character, so the length stays the same and a CR LF pair becomes two spaces.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    return text;
}

}  // namespace

bool canShowWindows() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // A plain QCoreApplication also gives null here; the null test must precede the call to
    // app->thread().
    if (!app || QThread::currentThread() != app->thread())
        return false;
    return !drawsNowhere(QGuiApplication::platformName()) || offscreenAllowed();
}

std::string unshownLine(const BoxDescription& spec, std::optional<int> answer) {
    std::string line;
    if (spec.caption.given && !spec.caption.text.empty())
        line = oneLine(spec.caption.text) + ": ";
    line += oneLine(spec.text.text);
    if (answer) {
        const char* name = answerName(*answer);
        line += " [answered ";
        // An answer without a name is shown as its number, such as [answered 7].
        line += name ? name : std::to_string(*answer);
        line += "]";
    }
    return line;
}

void tellUnshown(const BoxDescription& spec, std::optional<int> answer) {
    const std::string line = unshownLine(spec, answer) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace pelx::msg
