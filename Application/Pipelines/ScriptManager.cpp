#include "Application/Pipelines/ScriptManager.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Platform/Foundation/Paths.h"

namespace scrivloom {

QString ScriptManager::JSScript::name() const {
    const QString fileName = QFile::decodeName(QByteArray::fromStdString(fileURL.filename().native()));
    const QString withoutExtension = QFileInfo(fileName).completeBaseName();
    return withoutExtension.isEmpty() ? fileName : withoutExtension;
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
    const std::filesystem::path path = QFile::encodeName(folder).toStdString();
    for (auto entry = std::filesystem::directory_iterator(path, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        // Exactly "js": "Tidy.JS" is not a script. Whatever bytes come
        // before it, the file keeps its name as the system gave it.
        if (entry->path().filename().native().ends_with(".js")) {
            scripts.push_back({entry->path()});
        }
    }
    if (error) {
        return {};
    }
    // Listed as people look them up, by title in their language's order;
    // the folder's own order follows no rule a person sees.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(scripts.begin(), scripts.end(),
                     [&collator](const JSScript& left, const JSScript& right) {
                         return collator.compare(left.name(), right.name()) < 0;
                     });
    return scripts;
}

}  // namespace scrivloom
