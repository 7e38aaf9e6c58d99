#include "Application/Shell/UnavailableHere.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "Application/Integrations/BrowserCommands.h"
#include "Application/Shell/Selectors.h"
#include "Platform/AppKit/SchemeHandlers.h"
#include "Platform/Foundation/Paths.h"

namespace scrivloom {

namespace {

// The actions of the commands of UnavailableBrowserCommand.
constexpr std::array<std::string_view, 5> kUnreachableBrowserSelectors = {
    "GetSafariCurrentPageSource:", "SafariGetCurrentURL:", "SafariGetAllURLs:",
    "SafariGetCurrentMarkdownURL:", "SafariGetAllMarkdownURLs:"};

// Why handing over through `scheme` addresses cannot work: nothing while a
// program takes them.
std::optional<QString> withoutProgramFor(const char* scheme, const QString& whatIsMissing) {
    if (platform::hasProgramForScheme(scheme)) {
        return std::nullopt;
    }
    return QStringLiteral("No installed program opens \"%1:\" addresses, so there is %2.")
        .arg(QString::fromLatin1(scheme), whatIsMissing);
}

}  // namespace

std::string voiceMemosRecordingsFolder() {
    return (std::filesystem::path(platform::FileManager::applicationSupportDirectory()).parent_path() /
            "com.apple.voicememos" / "Recordings")
        .string();
}

std::optional<QString> whyUnavailableHere(std::string_view selector) {
    if (std::find(kUnreachableBrowserSelectors.begin(), kUnreachableBrowserSelectors.end(), selector) !=
        kUnreachableBrowserSelectors.end()) {
        return UnavailableBrowserCommand::whyUnavailable();
    }
    if (selector == selectors::kStreamToMarked) {
        return withoutProgramFor("x-marked", QStringLiteral("no previewer to stream the note to"));
    }
    if (selector == selectors::kExportToDrafts) {
        return withoutProgramFor("drafts", QStringLiteral("no drafting application to send the text to"));
    }
    if (selector == selectors::kRevealAppleVoiceMemos) {
        std::error_code error;
        if (!std::filesystem::is_directory(voiceMemosRecordingsFolder(), error)) {
            return QStringLiteral(
                "There is no folder of Voice Memos recordings on this computer: Voice Memos records on "
                "Apple systems only.");
        }
    }
    return std::nullopt;
}

}  // namespace scrivloom
