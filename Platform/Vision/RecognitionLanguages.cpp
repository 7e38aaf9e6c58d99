/*
 * Maps between language tags and the engine's codes through one table, and lists the language data
 * installed in a folder. recognitionEngineLanguage turns a tag into a code.
 * supportedRecognitionLanguages turns each installed code back into the first tag listed for it,
 * so every name it returns maps to the same code when passed back through
 * recognitionEngineLanguage.
 */
#include "Platform/Vision/RecognitionLanguages.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace platform {
namespace {

// Tag and engine code of the languages Debian packages data for that a user
// is likely to pick; the first tag of a code is the one listed.
constexpr std::array<std::pair<const char*, const char*>, 24> kLanguages{{
    {"en-US", "eng"},       {"en-GB", "eng"}, {"en", "eng"},    {"de-DE", "deu"}, {"fr-FR", "fra"},
    {"es-ES", "spa"},       {"it-IT", "ita"}, {"pt-BR", "por"}, {"pt-PT", "por"}, {"nl-NL", "nld"},
    {"sv-SE", "swe"},       {"da-DK", "dan"}, {"nb-NO", "nor"}, {"fi-FI", "fin"}, {"pl-PL", "pol"},
    {"cs-CZ", "ces"},       {"ru-RU", "rus"}, {"uk-UA", "ukr"}, {"tr-TR", "tur"}, {"zh-Hans", "chi_sim"},
    {"zh-Hant", "chi_tra"}, {"ja-JP", "jpn"}, {"ko-KR", "kor"}, {"ar-SA", "ara"},
}};

// Data files that hold no language.
constexpr std::array<const char*, 2> kHelperData{"osd", "equ"};

}  // namespace

std::string recognitionEngineLanguage(const std::string& languageTag) {
    for (const auto& [tag, code] : kLanguages) {
        // The match is exact and case-sensitive, so "en-us" is not found and is passed on
        // unchanged.
        if (languageTag == tag) {
            return code;
        }
    }
    return languageTag;
}

std::filesystem::path recognitionLanguageFolder() {
    // A TESSDATA_PREFIX that is set but empty counts as unset.
    if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix != nullptr && *prefix != '\0') {
        return prefix;
    }
    return "/usr/share/tesseract-ocr/5/tessdata";
}

std::vector<std::string> supportedRecognitionLanguages(const std::filesystem::path& folder) {
    std::vector<std::string> languages;
    std::error_code error;
    // With the error_code overload, a folder that cannot be opened gives an empty list instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() != ".traineddata") {
            continue;
        }
        const std::string code = entry.path().stem().string();
        if (std::find(kHelperData.begin(), kHelperData.end(), code) != kHelperData.end()) {
            continue;
        }
        const auto known = std::find_if(kLanguages.begin(), kLanguages.end(),
                                        [&](const auto& language) { return code == language.second; });
        // find_if stops at the first entry with this code, so "eng" is always reported as "en-US",
        // never as "en-GB" or "en".
        languages.push_back(known == kLanguages.end() ? code : known->first);
    }
    // Directory order is unspecified; sorting makes the list the same on every call.
    std::sort(languages.begin(), languages.end());
    return languages;
}

}  // namespace platform
