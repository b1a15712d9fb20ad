/*
 * Turns a help topic number into a page file and its URL. findHelpPage tries the map first, then a
 * page named after the number, then the contents page, and marks only the last as not the topic's
 * own. A map entry that cannot be used does not end the search. The result depends on the files
 * present at the moment of the call, since nothing is cached.
 */
#include "helppages.h"

#include <QUrl>
#include <fstream>
#include <sstream>

#include "pelx/module.h"

namespace pelx::quirl {

namespace {

// The first matching line wins. A missing map reads as an empty one and gives nullopt.
std::optional<std::string> mappedPage(const std::filesystem::path& helpDir, UINT topic) {
    std::ifstream map(helpDir / "topics.txt");
    std::string line;
    while (std::getline(map, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        unsigned long number = 0;
        std::string page;
        // Lines without a number and a page are passed over, and text after the page is ignored:
        // "12 scan.html#feed more" gives "scan.html#feed" for topic 12.
        if (in >> number >> page && number == topic)
            return page;
    }
    return std::nullopt;
}

// A page name from the map stays inside the help folder.
bool plainName(const std::string& name) {
    // An empty name, as "#top" would leave, names the folder itself. Refusing '/' also rules out
    // absolute paths, which would replace helpDir when joined to it.
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

}  // namespace

std::string HelpPage::url() const {
    // The anchor is set apart from the path, because fromLocalFile would take a '#' as part of the
    // file name.
    QUrl u = QUrl::fromLocalFile(QString::fromStdString(file.string()));
    if (!anchor.empty())
        u.setFragment(QString::fromStdString(anchor));
    return u.toString(QUrl::FullyEncoded).toStdString();
}

std::optional<HelpPage> findHelpPage(const std::filesystem::path& helpDir, UINT topic) {
    std::error_code ec;
    if (const auto mapped = mappedPage(helpDir, topic)) {
        const auto hash = mapped->find('#');
        // Without a '#', hash is npos and substr gives the whole text.
        const std::string name = mapped->substr(0, hash);
        if (plainName(name) && std::filesystem::is_regular_file(helpDir / name, ec))
            return HelpPage{helpDir / name,
                            hash == std::string::npos ? "" : mapped->substr(hash + 1), true};
    }
    const auto own = helpDir / (std::to_string(topic) + ".html");
    if (std::filesystem::is_regular_file(own, ec))
        return HelpPage{own, "", true};
    const auto contents = helpDir / "index.html";
    if (std::filesystem::is_regular_file(contents, ec))
        return HelpPage{contents, "", false};
    return std::nullopt;
}

std::filesystem::path helpDirectory() {
    // The address of a function in this module is what finds the module's file. If that fails,
    // "help" is relative to the working directory.
    const auto self = modulePathOf(reinterpret_cast<const void*>(&helpDirectory));
    return self ? self->parent_path() / "help" : std::filesystem::path("help");
}

}  // namespace pelx::quirl
