/*
 * Forwards recognizeText to the table of the engine module, loading the module on the first call.
 * When loading fails, every call returns an unsuccessful result whose error carries the loader's
 * reason.
 */
#include "Platform/Vision/TextRecognition.h"

#include "Platform/Foundation/LoadableModule.h"
#include "Platform/Vision/TextRecognitionEngine.h"

namespace platform {

namespace {

using LoadedEngine = ModuleTable<TextRecognitionEngine>;

// Loaded once, the first time an image is read, and never unloaded.
const LoadedEngine& textRecognitionEngine() {
    // A function-local static is initialised once even when several threads arrive together, and a
    // failed load is kept as well, so it is never retried.
    static const LoadedEngine loaded = LoadedEngine::load(
        {SCRIVLOOM_VISION_ENGINE_INSTALLED, SCRIVLOOM_VISION_ENGINE_BUILT}, kTextRecognitionEngineSymbol);
    return loaded;
}

}  // namespace

TextRecognitionResult recognizeText(const QImage& image, const std::vector<std::string>& languageTags) {
    const LoadedEngine& loaded = textRecognitionEngine();
    if (loaded.table == nullptr) {
        TextRecognitionResult result;
        result.error = "The text recognition engine cannot be loaded (" + loaded.failure + ")";
        return result;
    }
    return loaded.table->recognizeText(image, languageTags);
}

}  // namespace platform
