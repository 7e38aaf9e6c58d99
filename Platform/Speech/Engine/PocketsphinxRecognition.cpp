#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "Platform/Speech/Engine/SpeechEngineParts.h"
#include "Platform/Speech/SpeechModelFiles.h"

namespace platform::speechengine {
namespace {

// 100 ms of audio per step: fine enough to stop soon and to hear pauses.
constexpr std::size_t kChunk = kSpeechSampleRate / 10;
// Hypotheses are asked for every half second of audio, not every step.
constexpr std::size_t kHypothesisEvery = 5;
// The engine's frames per second (its default, not changed here).
constexpr double kFramesPerSecond = 100.0;

struct DecoderFreer {
    void operator()(ps_decoder_t* decoder) const { ps_free(decoder); }
};

// The spoken word of a segment: fillers ("<sil>", "[NOISE]") give nothing,
// alternative pronunciations ("read(2)") their plain word.
std::optional<std::string> spokenWord(const char* segmentWord) {
    if (segmentWord == nullptr || *segmentWord == '\0' || *segmentWord == '<' || *segmentWord == '[') {
        return std::nullopt;
    }
    std::string word(segmentWord);
    if (const auto open = word.find('('); open != std::string::npos && open > 0 && word.back() == ')') {
        word.erase(open);
    }
    return word;
}

// The engine numbers frames across the whole stream, not from each
// utterance's start, so a word's frame is already its place in the audio.
std::vector<SpokenWord> utteranceWords(ps_decoder_t* decoder) {
    std::vector<SpokenWord> words;
    for (ps_seg_t* segment = ps_seg_iter(decoder); segment != nullptr; segment = ps_seg_next(segment)) {
        const auto word = spokenWord(ps_seg_word(segment));
        if (!word) {
            continue;
        }
        int startFrame = 0;
        int endFrame = 0;
        ps_seg_frames(segment, &startFrame, &endFrame);
        words.push_back({*word, startFrame / kFramesPerSecond,
                         std::max(0, endFrame - startFrame + 1) / kFramesPerSecond});
    }
    return words;
}

}  // namespace

SpeechRecognitionResult recognizeSpeech(const std::vector<std::int16_t>& samples,
                                        const SpeechRecognitionOptions& options,
                                        const SpeechRecognitionEvents& events,
                                        const std::atomic<bool>& cancelled) {
    SpeechRecognitionResult result;
    const auto files = speechModelFiles(options.languageTag);
    if (!files) {
        result.error = "Speech recognition for \"" + options.languageTag + "\" is not installed.";
        return result;
    }
    static std::once_flag quiet;
    // The engine logs every step of its setup and of each utterance.
    std::call_once(quiet, [] { err_set_logfp(nullptr); });

    const std::string grammar = options.grammar ? options.grammar->string() : std::string();
    cmd_ln_t* config =
        options.grammar
            ? cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", files->acoustic.c_str(), "-jsgf", grammar.c_str(),
                          "-dict", files->dictionary.c_str(), nullptr)
            : cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", files->acoustic.c_str(), "-lm",
                          files->languageModel.c_str(), "-dict", files->dictionary.c_str(), nullptr);
    if (config == nullptr) {
        result.error = "The speech recognizer cannot be set up.";
        return result;
    }
    const std::unique_ptr<ps_decoder_t, DecoderFreer> decoder(ps_init(config));
    cmd_ln_free_r(config);
    if (!decoder) {
        result.error =
            options.grammar ? "The speech grammar cannot be read." : "The speech model cannot be loaded.";
        return result;
    }

    // The stream starts at the first sample, so word frames count from there.
    if (ps_start_stream(decoder.get()) < 0) {
        result.error = "The speech recognizer failed.";
        return result;
    }
    bool heardSpeech = false;
    bool inUtterance = false;
    bool utteranceHasSpeech = false;
    std::size_t chunksSinceHypothesis = 0;
    const auto finishUtterance = [&] {
        ps_end_utt(decoder.get());
        inUtterance = false;
        std::vector<SpokenWord> words = utteranceWords(decoder.get());
        if (!words.empty() && events.didFinishUtterance) {
            events.didFinishUtterance(words);
        }
    };
    for (std::size_t offset = 0; offset < samples.size(); offset += kChunk) {
        if (cancelled.load()) {
            result.cancelled = true;
            return result;
        }
        if (!inUtterance) {
            if (ps_start_utt(decoder.get()) < 0) {
                result.error = "The speech recognizer failed.";
                return result;
            }
            inUtterance = true;
            utteranceHasSpeech = false;
            chunksSinceHypothesis = 0;
        }
        const std::size_t count = std::min(kChunk, samples.size() - offset);
        if (ps_process_raw(decoder.get(), samples.data() + offset, count, FALSE, FALSE) < 0) {
            result.error = "The speech recognizer failed.";
            return result;
        }
        const bool inSpeech = ps_get_in_speech(decoder.get()) != 0;
        utteranceHasSpeech = utteranceHasSpeech || inSpeech;
        if (inSpeech && !heardSpeech) {
            heardSpeech = true;
            if (events.didDetectSpeech) {
                events.didDetectSpeech();
            }
        }
        if (inSpeech && ++chunksSinceHypothesis >= kHypothesisEvery) {
            chunksSinceHypothesis = 0;
            const char* hypothesis = ps_get_hyp(decoder.get(), nullptr);
            if (hypothesis != nullptr && *hypothesis != '\0' && events.didHypothesize) {
                events.didHypothesize(hypothesis);
            }
        }
        // A pause after speech ends the utterance; the next starts afresh.
        if (!inSpeech && utteranceHasSpeech) {
            finishUtterance();
        }
    }
    if (inUtterance) {
        finishUtterance();
    }
    result.succeeded = true;
    return result;
}

}  // namespace platform::speechengine
