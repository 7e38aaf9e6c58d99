/*
 * Recognises speech in 16 kHz mono samples with pocketsphinx, and finds each language's model
 * files on disk. recognizeSpeech resolves the files through modelFiles and builds a decoder from
 * them, with a JSGF grammar in place of the language model when one is given. It then starts one
 * stream and feeds the samples in 100 ms chunks. The engine's voice detection splits the stream
 * into utterances: hypotheses are reported while speech goes on, and each finished utterance's
 * timed words go to didFinishUtterance. installedSpeechLanguages lists the languages whose three
 * files are all present.
 */
#include "Platform/Speech/SpeechRecognition.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "Platform/Speech/AudioDecoding.h"

namespace platform {
namespace {

// 100 ms of audio per step: fine enough to stop soon and to hear pauses.
constexpr std::size_t kChunk = kSpeechSampleRate / 10;
// Hypotheses are asked for every half second of audio, not every step.
constexpr std::size_t kHypothesisEvery = 5;
// The engine's frames per second (its default, not changed here).
constexpr double kFramesPerSecond = 100.0;

// Lets the unique_ptr release the decoder with ps_free on every return.
struct DecoderFreer {
    void operator()(ps_decoder_t* decoder) const { ps_free(decoder); }
};

// Each byte goes through unsigned char, as std::tolower needs for bytes above 127.
std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The spoken word of a segment: fillers ("<sil>", "[NOISE]") give nothing,
// alternative pronunciations ("read(2)") their plain word.
std::optional<std::string> spokenWord(const char* segmentWord) {
    // A filler is recognised by its first character alone.
    if (segmentWord == nullptr || *segmentWord == '\0' || *segmentWord == '<' || *segmentWord == '[') {
        return std::nullopt;
    }
    std::string word(segmentWord);
    // The check open > 0 keeps a word that begins with '(' whole. For example, "read(2)" has open
    // 4 and becomes "read".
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
        // Frame ranges are inclusive. Frames 120 to 169 give a timestamp of 1.20 s and a duration
        // of 50 frames, or 0.50 s; a reversed pair gives 0.
        words.push_back({*word, startFrame / kFramesPerSecond,
                         std::max(0, endFrame - startFrame + 1) / kFramesPerSecond});
    }
    return words;
}

}  // namespace

// An empty variable counts as unset.
std::filesystem::path speechModelFolder() {
    if (const char* folder = std::getenv("SCRIVLOOM_SPEECH_MODELS"); folder != nullptr && *folder != '\0') {
        return folder;
    }
    return "/usr/share/pocketsphinx/model";
}

namespace {

struct ModelFiles {
    std::string acoustic;
    std::string languageModel;
    std::string dictionary;
};

// Debian's layout: <tag>/<tag> (acoustic model), <tag>/<tag>.lm.bin and
// <tag>/cmudict-<tag>.dict.
std::optional<ModelFiles> modelFiles(const std::string& languageTag) {
    // Lowercased so that "en-US" and "en-us" find the same folder.
    const std::string tag = lowercase(languageTag);
    // A tag with '/' or '..' could step out of speechModelFolder(), so it finds nothing.
    if (tag.empty() || tag.find('/') != std::string::npos || tag.find("..") != std::string::npos) {
        return std::nullopt;
    }
    const std::filesystem::path folder = speechModelFolder(tag);
    // For "en-US" these are <folder>/en-us/en-us, <folder>/en-us/en-us.lm.bin and
    // <folder>/en-us/cmudict-en-us.dict.
    ModelFiles files{(folder / tag).string(), (folder / (tag + ".lm.bin")).string(),
                     (folder / ("cmudict-" + tag + ".dict")).string()};
    // The error_code overloads never throw, and a file that cannot be checked counts as missing.
    std::error_code error;
    if (!std::filesystem::is_directory(files.acoustic, error) ||
        !std::filesystem::is_regular_file(files.languageModel, error) ||
        !std::filesystem::is_regular_file(files.dictionary, error)) {
        return std::nullopt;
    }
    return files;
}

}  // namespace

// A language counts as installed only when all three files are present, as modelFiles checks.
bool isSpeechLanguageInstalled(const std::string& languageTag) {
    return modelFiles(languageTag).has_value();
}

std::filesystem::path speechModelFolder(const std::string& languageTag) {
    return speechModelFolder() / lowercase(languageTag);
}

std::string speechModelPackage(const std::string& languageTag) {
    return "pocketsphinx-" + lowercase(languageTag);
}

SpeechRecognizerAuthorizationStatus speechRecognizerAuthorizationStatus() {
    return SpeechRecognizerAuthorizationStatus::Authorized;
}

std::vector<std::string> installedSpeechLanguages() {
    std::vector<std::string> tags;
    std::error_code error;
    // A missing or unreadable folder leaves the iterator at its end, so the list is empty.
    for (const auto& entry : std::filesystem::directory_iterator(speechModelFolder(), error)) {
        // Folders are named by the lower-case tag; the region is shown upper-case ("en-us" is "en-US").
        std::string tag = entry.path().filename().string();
        // Everything from the dash on is uppercased; the dash itself is unchanged.
        if (const auto dash = tag.find('-'); dash != std::string::npos) {
            std::transform(tag.begin() + static_cast<std::ptrdiff_t>(dash), tag.end(),
                           tag.begin() + static_cast<std::ptrdiff_t>(dash),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        }
        // The tag is lowercased again inside, so the uppercase region still finds its folder.
        // Folders missing any file are left out.
        if (isSpeechLanguageInstalled(tag)) {
            tags.push_back(tag);
        }
    }
    // Sorted, since directory iteration order is not defined.
    std::sort(tags.begin(), tags.end());
    return tags;
}

SpeechRecognitionResult recognizeSpeech(const std::vector<std::int16_t>& samples,
                                        const SpeechRecognitionOptions& options,
                                        const SpeechRecognitionEvents& events,
                                        const std::atomic<bool>& cancelled) {
    SpeechRecognitionResult result;
    const auto files = modelFiles(options.languageTag);
    if (!files) {
        result.error = "Speech recognition for \"" + options.languageTag + "\" is not installed.";
        return result;
    }
    // call_once makes this process-wide setting only once, even when several threads start
    // recognition together.
    static std::once_flag quiet;
    // The engine logs every step of its setup and of each utterance.
    std::call_once(quiet, [] { err_set_logfp(nullptr); });

    // Held in a local so that the c_str passed below stays valid through cmd_ln_init.
    const std::string grammar = options.grammar ? options.grammar->string() : std::string();
    // With a grammar, -jsgf stands in for -lm; the acoustic model and dictionary are the same
    // either way.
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
    // The config is released right after ps_init, whether or not a decoder came of it.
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
    // Kept across utterances, so didDetectSpeech fires at most once per call.
    bool heardSpeech = false;
    bool inUtterance = false;
    bool utteranceHasSpeech = false;
    std::size_t chunksSinceHypothesis = 0;
    // Ends the current utterance, reads its words and reports them only when there is at least
    // one. Clearing inUtterance makes the next chunk start a new utterance.
    const auto finishUtterance = [&] {
        ps_end_utt(decoder.get());
        inUtterance = false;
        std::vector<SpokenWord> words = utteranceWords(decoder.get());
        if (!words.empty() && events.didFinishUtterance) {
            events.didFinishUtterance(words);
        }
    };
    // Cancellation is checked before each chunk, so it takes effect within 100 ms of audio. It
    // returns with no error and with succeeded left false.
    for (std::size_t offset = 0; offset < samples.size(); offset += kChunk) {
        if (cancelled.load()) {
            result.cancelled = true;
            return result;
        }
        // Utterances start lazily: at the first chunk, and at the first chunk after each finished
        // one.
        if (!inUtterance) {
            if (ps_start_utt(decoder.get()) < 0) {
                result.error = "The speech recognizer failed.";
                return result;
            }
            inUtterance = true;
            utteranceHasSpeech = false;
            chunksSinceHypothesis = 0;
        }
        // Only the last chunk can be short. For example, 40100 samples give 25 full chunks of 1600
        // and one of 100.
        const std::size_t count = std::min(kChunk, samples.size() - offset);
        // Neither search-only nor full-utterance mode, so each chunk continues the utterance under
        // way.
        if (ps_process_raw(decoder.get(), samples.data() + offset, count, FALSE, FALSE) < 0) {
            result.error = "The speech recognizer failed.";
            return result;
        }
        // The engine's voice-detection state after this chunk.
        const bool inSpeech = ps_get_in_speech(decoder.get()) != 0;
        utteranceHasSpeech = utteranceHasSpeech || inSpeech;
        if (inSpeech && !heardSpeech) {
            heardSpeech = true;
            if (events.didDetectSpeech) {
                events.didDetectSpeech();
            }
        }
        // The counter moves only on chunks in speech, so a hypothesis is asked for after every
        // five of them, which is half a second of speech.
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
    // Audio that ends during an utterance still has its words reported. An utterance without
    // speech reports nothing.
    if (inUtterance) {
        finishUtterance();
    }
    // Success does not mean anything was heard. Empty samples skip the loop and succeed with no
    // events.
    result.succeeded = true;
    return result;
}

}  // namespace platform
