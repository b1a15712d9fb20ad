// The image viewer program.

#include <QApplication>
#include <string>
#include <vector>

#include "viewrapp.h"

int main(int argc, char** argv) {
    // Declared before app, so Qt exists first and is destroyed last, after app.
    QApplication qt(argc, argv);
    std::vector<std::string> args(argv, argv + argc);
    CViewrApp app(std::move(args));
    return app.Run();
}
