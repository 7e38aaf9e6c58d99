/*
 * Finds where the note file lives. noteFilePlace uses the custom-path setting when it holds an
 * absolute path, and otherwise falls back to text.txt in the folder that applicationFolder
 * returns. When a setting is present but unusable, the reason from passedOver is kept beside that
 * fallback URL. Both textFileURL overloads return only the URL.
 */
#include "Application/Editor/TextFileURL.h"

#include <filesystem>

#include "Application/Commands/Settings.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/PlistConversions.h"
#include "Platform/Foundation/UserDefaults.h"

namespace scrivloom::Constants {
namespace {

// Why `custom` names no place for the note: nothing when it does.
std::optional<std::string> passedOver(const platform::PlistValue& custom) {
    // Only an absolute string is accepted; a relative one such as "notes/a.txt" gets a reason that
    // quotes it.
    if (const std::string* path = custom.get<std::string>()) {
        if (std::filesystem::path(*path).is_absolute()) {
            return std::nullopt;
        }
        return "\"" + *path + "\" is not an absolute path";
    }
    if (custom.is<std::int64_t>() || custom.is<double>()) {
        return "it holds the number " + platform::PlistConversions::stringValue(custom).value_or("") +
               ", not a path";
    }
    if (custom.is<bool>()) {
        return std::string("it holds a switch, not a path");
    }
    return std::string("it holds no text but a structure, not a path");
}

}  // namespace

QUrl textFileURL() {
    return textFileURL(platform::UserDefaults::standard(),
                       platform::FileManager::applicationSupportDirectory);
}

QUrl textFileURL(platform::UserDefaults& defaults, const std::function<std::string()>& applicationFolder) {
    return noteFilePlace(defaults, applicationFolder).url;
}

NoteFilePlace noteFilePlace(platform::UserDefaults& defaults,
                            const std::function<std::string()>& applicationFolder) {
    NoteFilePlace place;
    const std::optional<platform::PlistValue> custom = settings::customFilePath(defaults).object();
    // An empty text is the way to say "no custom place".
    const std::string* path = custom ? custom->get<std::string>() : nullptr;
    // An empty string skips both the custom place and the reason, so it falls back without
    // complaint; any other value, even one that is not a string, is judged by passedOver.
    if (custom && !(path != nullptr && path->empty())) {
        place.customPathPassedOver = passedOver(*custom);
        if (!place.customPathPassedOver) {
            place.url = QUrl::fromLocalFile(QString::fromStdString(*path));
            place.namedBySetting = true;
            return place;
        }
    }
    // Reached with no setting, an empty one or a passed-over one; only this path calls
    // applicationFolder.
    const std::filesystem::path folder = applicationFolder();
    place.url = QUrl::fromLocalFile(QString::fromStdString((folder / "text.txt").string()));
    return place;
}

}  // namespace scrivloom::Constants
