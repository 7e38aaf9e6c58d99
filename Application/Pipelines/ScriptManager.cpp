#include "Application/Pipelines/ScriptManager.h"

#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "Platform/Foundation/Paths.h"

namespace scrivloom {

QString ScriptManager::JSScript::name() const {
    return QFileInfo(fileURL).completeBaseName();
}

ScriptManager& ScriptManager::shared() {
    static ScriptManager manager;
    return manager;
}

std::vector<ScriptManager::JSScript> ScriptManager::scripts() const {
    return scriptsInFolder(QString::fromStdString(platform::FileManager::scriptsDirectory()));
}

std::vector<ScriptManager::JSScript> ScriptManager::scriptsInFolder(const QString& folder) {
    std::vector<JSScript> scripts;
    std::error_code error;
    const std::filesystem::path path = folder.toStdString();
    // The folder's own order, unsorted: "the first script of that name" is
    // the first one the folder lists.
    for (auto entry = std::filesystem::directory_iterator(path, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const QString fileName = QString::fromStdString(entry->path().filename().string());
        // Exactly "js": "Tidy.JS" is not a script.
        if (QFileInfo(fileName).suffix() == QStringLiteral("js")) {
            scripts.push_back({QString::fromStdString(entry->path().string())});
        }
    }
    return error ? std::vector<JSScript>() : scripts;
}

}  // namespace scrivloom
