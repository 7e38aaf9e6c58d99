#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One recognised word and where it was spoken, in seconds from the start.
struct SpokenWord {
    std::string text;
    double timestamp = 0;
    double duration = 0;
};

// What recognition reports while it runs, on the thread that runs it. Any
// of them may be left empty.
struct SpeechRecognitionEvents {
    // Once, when speech is first heard.
    std::function<void()> didDetectSpeech;
    // The best guess of the stretch of speech under way, as it grows.
    std::function<void(const std::string& hypothesis)> didHypothesize;
    // A stretch of speech between pauses is finished: its words in order
    // (fillers and silences left out; never called without a word).
    std::function<void(const std::vector<SpokenWord>& words)> didFinishUtterance;
};

struct SpeechRecognitionOptions {
    // The language, as a tag ("en-US"): its model is looked up under
    // speechModelFolder().
    std::string languageTag = "en-US";
    // A JSGF grammar file that limits what can be heard, in place of the
    // language's general model; nothing: the general model.
    std::optional<std::filesystem::path> grammar;
};

struct SpeechRecognitionResult {
    // False when recognition could not run or was stopped.
    bool succeeded = false;
    bool cancelled = false;
    // Why it could not run; empty on success and when stopped.
    std::string error;
};

// The folder holding the installed speech models, one folder per language
// named by its lower-case tag ("en-us"): $SCRIVLOOM_SPEECH_MODELS when set,
// else the one Debian's model packages fill.
std::filesystem::path speechModelFolder();

// True when a model for `languageTag` is installed.
bool isSpeechLanguageInstalled(const std::string& languageTag);

// Where the model for `languageTag` belongs: its folder under
// speechModelFolder(), and the names of its acoustic model (a folder),
// language model and dictionary in that folder ("en-us", "en-us.lm.bin",
// "cmudict-en-us.dict" for "en-US").
std::filesystem::path speechModelFolder(const std::string& languageTag);
struct SpeechModelNames {
    std::string acoustic;
    std::string languageModel;
    std::string dictionary;
};
SpeechModelNames speechModelNames(const std::string& languageTag);

// The one language whose model Debian packages.
inline constexpr const char* kPackagedSpeechLanguage = "en-US";
// The Debian package that puts the model of `languageTag` in its folder
// ("pocketsphinx-en-us" for kPackagedSpeechLanguage); nothing for every
// other language, whose folder is filled by hand.
std::optional<std::string> speechModelPackage(const std::string& languageTag);

// Whether this program may recognise speech, in the order and with the
// values of the platforms that ask the user.
enum class SpeechRecognizerAuthorizationStatus {
    NotDetermined = 0,
    Denied = 1,
    Restricted = 2,
    Authorized = 3
};

// The desktop has no per-program permission for recognition on the device:
// always Authorized.
SpeechRecognizerAuthorizationStatus speechRecognizerAuthorizationStatus();

// The tags ("en-US") of every language whose model is installed, sorted.
std::vector<std::string> installedSpeechLanguages();

// Recognises the speech in `samples` (16-bit, one channel, 16 kHz), split
// into utterances at pauses, reporting through `events` as it goes. Blocks
// for as long as recognition takes: call it off the main thread. Stops soon
// after `cancelled` turns true. Safe to call from several threads at once.
SpeechRecognitionResult recognizeSpeech(const std::vector<std::int16_t>& samples,
                                        const SpeechRecognitionOptions& options,
                                        const SpeechRecognitionEvents& events,
                                        const std::atomic<bool>& cancelled);

}  // namespace platform
