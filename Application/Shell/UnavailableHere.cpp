/*
 * Maps a command's selector to why that command cannot work on this machine: whyUnavailableHere
 * looks the selector up in a fixed table and, on a match, runs a check that answers a message or
 * nothing. Selectors not in the table answer nothing. The checks run on every call, so installing
 * a program or creating the folder shows up without a restart. unavailableHere wraps the lookup
 * for later calls.
 */
#include "Application/Shell/UnavailableHere.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>
#include <utility>

#include "Application/Integrations/BrowserCommands.h"
#include "Application/Shell/Selectors.h"
#include "Platform/AppKit/SchemeHandlers.h"
#include "Platform/Foundation/Paths.h"

namespace scrivloom {

// The parent of the application support directory joined with two fixed folder names; whether it
// exists is checked by the caller, not here.
std::string voiceMemosRecordingsFolder() {
    return (std::filesystem::path(platform::FileManager::applicationSupportDirectory()).parent_path() /
            "com.apple.voicememos" / "Recordings")
        .string();
}

namespace {

// Why handing over through `scheme` addresses cannot work: nothing while a
// program takes them.
std::optional<QString> withoutProgramFor(const char* scheme, const QString& whatIsMissing) {
    if (platform::hasProgramForScheme(scheme)) {
        return std::nullopt;
    }
    // Example: "drafts" with no program gives: No installed program opens "drafts:" addresses, so
    // there is no drafting application to send the text to.
    return QStringLiteral("No installed program opens \"%1:\" addresses, so there is %2.")
        .arg(QString::fromLatin1(scheme), whatIsMissing);
}

std::optional<QString> browserTabsUnreachable() {
    return UnavailableBrowserCommand::whyUnavailable();
}

std::optional<QString> noPreviewer() {
    return withoutProgramFor("x-marked", QStringLiteral("no previewer to stream the note to"));
}

std::optional<QString> noDraftingApplication() {
    return withoutProgramFor("drafts", QStringLiteral("no drafting application to send the text to"));
}

std::optional<QString> noVoiceMemosFolder() {
    std::error_code error;
    // With the error_code overload, a path that cannot be read answers false instead of throwing,
    // so the message is given.
    if (std::filesystem::is_directory(voiceMemosRecordingsFolder(), error)) {
        return std::nullopt;
    }
    return QStringLiteral(
        "There is no folder of Voice Memos recordings on this computer: Voice Memos records on "
        "Apple systems only.");
}

}  // namespace

std::optional<QString> whyUnavailableHere(std::string_view selector) {
    using Reason = std::optional<QString> (*)();
    // Five selectors share the browser check; the lookup is a linear scan over the eight rows, and
    // the first match wins.
    static constexpr std::array<std::pair<std::string_view, Reason>, 8> kReasons = {{
        {selectors::kGetSafariCurrentPageSource, browserTabsUnreachable},
        {selectors::kSafariGetCurrentURL, browserTabsUnreachable},
        {selectors::kSafariGetAllURLs, browserTabsUnreachable},
        {selectors::kSafariGetCurrentMarkdownURL, browserTabsUnreachable},
        {selectors::kSafariGetAllMarkdownURLs, browserTabsUnreachable},
        {selectors::kStreamToMarked, noPreviewer},
        {selectors::kExportToDrafts, noDraftingApplication},
        {selectors::kRevealAppleVoiceMemos, noVoiceMemosFolder},
    }};
    const auto row = std::find_if(kReasons.begin(), kReasons.end(),
                                  [selector](const auto& reason) { return reason.first == selector; });
    // A selector not in the table answers nothing, so its command counts as available.
    return row == kReasons.end() ? std::nullopt : row->second();
}

std::function<std::optional<QString>()> unavailableHere(std::string_view selector) {
    // Only the string_view is captured, not its characters: the selector's storage must outlive
    // the returned function.
    return [selector] { return whyUnavailableHere(selector); };
}

}  // namespace scrivloom
