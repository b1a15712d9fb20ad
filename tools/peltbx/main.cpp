// peltbx03: the device toolbox. "-s51" opens on the device's state, "-s50"
// on the use counters; "--device N" shows another device than the default.

#include <QApplication>
#include <cstdlib>
#include <string>
#include <vector>

#include "toolboxwindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    DWORD device = 0;
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--device")
            device = static_cast<DWORD>(std::strtoul(args[i + 1].c_str(), nullptr, 10));
    pelx::toolbox::ToolboxWindow window(device);
    window.showPage(pelx::toolbox::pageFromArguments(args));
    window.show();
    return app.exec();
}
