#pragma once

#include <optional>
#include <string>

namespace platform {

// The files of one language's installed speech model, as the recognizer
// opens them.
struct SpeechModelFiles {
    std::string acoustic;
    std::string languageModel;
    std::string dictionary;
};

// The model files of `languageTag` under speechModelFolder(); nothing when
// one of them is missing or the tag could name a folder outside it.
std::optional<SpeechModelFiles> speechModelFiles(const std::string& languageTag);

}  // namespace platform
