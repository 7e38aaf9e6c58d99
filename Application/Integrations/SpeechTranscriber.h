#pragma once

#include <QString>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Editor/Recognition.h"
#include "Platform/Speech/SpeechRecognition.h"

namespace scrivloom {

// The transcription of one audio or video file, on the device: the file is
// decoded and recognised on a global queue, in the language under
// settings::audioLanguage() ("en-US" when unset), and every report reaches the
// callbacks on the main queue. While it runs, didProgress gets "Speech
// detected..." and then the text heard so far; at the end didFinish gets
// the transcript (the utterances joined by spaces) with its segments, or
// the reason it failed ("Unknown error" when there is none to tell).
class SpeechTranscriber final : public Transcriber, public std::enable_shared_from_this<SpeechTranscriber> {
public:
    // Made through make_shared only: the work holds the transcriber weakly.
    static std::shared_ptr<SpeechTranscriber> make(QString audioFile);

    const QString audioFileURL;
    // Limits what can be heard to a JSGF grammar; nothing: the language's
    // general model. Set before start().
    std::optional<std::filesystem::path> grammar;

    // start() with the platform's answer, which on the desktop is always
    // "authorised": recognition on the device asks no permission.
    void start() override;
    // Continues on the main queue by `status`, unless the transcriber is gone
    // by then: not determined does nothing (the review sheet waits until it
    // is stopped); denied or restricted: showPermissionDeniedAlert();
    // authorised: transcribe().
    void start(platform::SpeechRecognizerAuthorizationStatus status);
    // Ends with "Speech Recognition permission denied", then asks modally
    // whether to see where permission is granted.
    void showPermissionDeniedAlert();
    // Transcribes in the language under settings::audioLanguage(). Without a speech
    // model for that language it ends with "On-device speech recognition not
    // supported", then says modally which language lacks its model and how
    // to install it, offering the instructions page.
    void transcribe();
    void cancel() override;
    QString transcription() const override { return transcription_.trimmed(); }
    std::vector<Words> transcriptionWords() const override { return transcriptionWords_; }

    // ----- The recognizer's reports, on the main thread
    void speechRecognitionDidDetectSpeech();
    // The growing guess of the utterance under way. A guess under half as
    // long as the one before means a new utterance began: the earlier one
    // moves into the progress text and the short guess is dropped.
    void didHypothesizeTranscription(const QString& hypothesis);
    // One finished utterance: its text and its segments.
    void didFinishRecognition(const QString& formatted, const std::vector<Words>& segments);
    // The end. `error` is the reason of a failure, if any is known.
    void didFinishSuccessfully(bool successfully, const std::optional<QString>& error);

    explicit SpeechTranscriber(QString audioFile);

private:
    void progress(const QString& text);
    // Ends at once with `error` and no transcript.
    void fail(const QString& error);

    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
    bool running_ = false;
    std::vector<Words> transcriptionWords_;
    QString transcription_;
    QString tempFullTranscription_;
    QString tempPartialTranscription_;
};

}  // namespace scrivloom
