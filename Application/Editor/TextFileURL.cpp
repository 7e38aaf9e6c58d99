#include "Application/Editor/TextFileURL.h"

#include <filesystem>

#include "Application/Commands/Settings.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/UserDefaults.h"

namespace scrivloom::Constants {

QUrl textFileURL() {
    return textFileURL(platform::UserDefaults::standard(),
                       platform::FileManager::applicationSupportDirectory);
}

QUrl textFileURL(platform::UserDefaults& defaults, const std::function<std::string()>& applicationFolder) {
    if (const auto custom = settings::customFilePath(defaults).get(); custom && !custom->empty()) {
        return QUrl::fromLocalFile(QString::fromStdString(std::filesystem::absolute(*custom).string()));
    }
    const std::filesystem::path folder = applicationFolder();
    return QUrl::fromLocalFile(QString::fromStdString((folder / "text.txt").string()));
}

}  // namespace scrivloom::Constants
