#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Languages are named by their language tags ("en-US", "zh-Hans") towards
// callers and by the engine's own codes ("eng", "chi_sim") towards the engine.

// The engine's code of `languageTag`; a tag it does not know is passed on as
// it is, so an engine code given directly still works.
std::string recognitionEngineLanguage(const std::string& languageTag);

// The folder that holds the installed language data: $TESSDATA_PREFIX when
// set, else the one Debian's language packages fill.
std::filesystem::path recognitionLanguageFolder();

// The languages installed in `folder`, as language tags (engine codes without
// a known tag as they are), sorted; the engine's helper data is left out.
std::vector<std::string> supportedRecognitionLanguages(
    const std::filesystem::path& folder = recognitionLanguageFolder());

}  // namespace platform
