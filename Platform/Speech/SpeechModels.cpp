/*
 * Finds each language's pocketsphinx model files under one models folder, lists the languages
 * whose files are all present, and names the Debian package for the one packaged language.
 * speechModelFiles builds paths from speechModelNames and checks them on disk, and
 * isSpeechLanguageInstalled and installedSpeechLanguages both rest on it.
 */
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>

#include "Platform/Speech/SpeechModelFiles.h"
#include "Platform/Speech/SpeechRecognition.h"

namespace platform {
namespace {

// Each byte goes through unsigned char, as std::tolower needs for bytes above 127.
std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::filesystem::path speechModelFolder() {
    // An empty variable counts as unset.
    if (const char* folder = std::getenv("SCRIVLOOM_SPEECH_MODELS"); folder != nullptr && *folder != '\0') {
        return folder;
    }
    return "/usr/share/pocketsphinx/model";
}

// Debian's layout (see speechModelNames).
std::optional<SpeechModelFiles> speechModelFiles(const std::string& languageTag) {
    const std::string tag = lowercase(languageTag);
    // A tag holding '/' or '..' could reach outside the models folder, so it finds nothing.
    if (tag.empty() || tag.find('/') != std::string::npos || tag.find("..") != std::string::npos) {
        return std::nullopt;
    }
    const std::filesystem::path folder = speechModelFolder(tag);
    const SpeechModelNames names = speechModelNames(tag);
    // For "en-US" these are <folder>/en-us/en-us, <folder>/en-us/en-us.lm.bin and
    // <folder>/en-us/cmudict-en-us.dict.
    SpeechModelFiles files{(folder / names.acoustic).string(), (folder / names.languageModel).string(),
                           (folder / names.dictionary).string()};
    // The error_code overloads never throw, and a file that cannot be checked counts as missing.
    std::error_code error;
    if (!std::filesystem::is_directory(files.acoustic, error) ||
        !std::filesystem::is_regular_file(files.languageModel, error) ||
        !std::filesystem::is_regular_file(files.dictionary, error)) {
        return std::nullopt;
    }
    return files;
}

bool isSpeechLanguageInstalled(const std::string& languageTag) {
    return speechModelFiles(languageTag).has_value();
}

std::filesystem::path speechModelFolder(const std::string& languageTag) {
    return speechModelFolder() / lowercase(languageTag);
}

SpeechModelNames speechModelNames(const std::string& languageTag) {
    const std::string tag = lowercase(languageTag);
    // The acoustic model's folder is named by the tag itself.
    return {tag, tag + ".lm.bin", "cmudict-" + tag + ".dict"};
}

std::optional<std::string> speechModelPackage(const std::string& languageTag) {
    const std::string tag = lowercase(languageTag);
    // The tags are compared lowercased, so "en-us" and "EN-US" both get "pocketsphinx-en-us".
    if (tag != lowercase(kPackagedSpeechLanguage)) {
        return std::nullopt;
    }
    return "pocketsphinx-" + tag;
}

SpeechRecognizerAuthorizationStatus speechRecognizerAuthorizationStatus() {
    return SpeechRecognizerAuthorizationStatus::Authorized;
}

std::vector<std::string> installedSpeechLanguages() {
    std::vector<std::string> tags;
    std::error_code error;
    // A missing or unreadable folder yields no entries and an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(speechModelFolder(), error)) {
        // Folders are named by the lower-case tag; the region is shown upper-case ("en-us" is "en-US").
        std::string tag = entry.path().filename().string();
        // Everything from the dash on is uppercased. isSpeechLanguageInstalled lowercases it back,
        // so the check still finds the folder.
        if (const auto dash = tag.find('-'); dash != std::string::npos) {
            std::transform(tag.begin() + static_cast<std::ptrdiff_t>(dash), tag.end(),
                           tag.begin() + static_cast<std::ptrdiff_t>(dash),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        }
        if (isSpeechLanguageInstalled(tag)) {
            tags.push_back(tag);
        }
    }
    // Sorted, since directory iteration order is not defined.
    std::sort(tags.begin(), tags.end());
    return tags;
}

}  // namespace platform
