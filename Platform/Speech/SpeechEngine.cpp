/*
 * Forwards decodeSpeechAudio and recognizeSpeech to the engine module's table, loading the module
 * on the first call to either. When the module cannot be loaded, each returns a failed result
 * whose error carries the loader's reason.
 */
#include "Platform/Speech/SpeechEngine.h"

#include <string>

#include "Platform/Foundation/LoadableModule.h"

namespace platform {

namespace {

using LoadedEngine = ModuleTable<SpeechEngine>;

// Loaded once, the first time either function is called, and never unloaded.
const LoadedEngine& speechEngine() {
    // A function-local static, so it is loaded under C++'s thread-safe initialisation. A failed
    // load is kept as well, so later calls fail the same way without trying again.
    static const LoadedEngine loaded = LoadedEngine::load(
        {SCRIVLOOM_SPEECH_ENGINE_INSTALLED, SCRIVLOOM_SPEECH_ENGINE_BUILT}, kSpeechEngineSymbol);
    return loaded;
}

std::string unavailable(const LoadedEngine& loaded) {
    return "The speech engine cannot be loaded (" + loaded.failure + ").";
}

}  // namespace

DecodedAudio decodeSpeechAudio(const std::string& path, const std::atomic<bool>& cancelled) {
    const LoadedEngine& loaded = speechEngine();
    // A null table is how a failed load shows.
    if (loaded.table == nullptr) {
        DecodedAudio audio;
        audio.error = unavailable(loaded);
        return audio;
    }
    return loaded.table->decodeSpeechAudio(path, cancelled);
}

SpeechRecognitionResult recognizeSpeech(const std::vector<std::int16_t>& samples,
                                        const SpeechRecognitionOptions& options,
                                        const SpeechRecognitionEvents& events,
                                        const std::atomic<bool>& cancelled) {
    const LoadedEngine& loaded = speechEngine();
    if (loaded.table == nullptr) {
        SpeechRecognitionResult result;
        result.error = unavailable(loaded);
        return result;
    }
    return loaded.table->recognizeSpeech(samples, options, events, cancelled);
}

}  // namespace platform
