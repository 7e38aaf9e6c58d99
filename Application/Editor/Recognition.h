#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Vision/RecognizedTextObservation.h"

namespace scrivloom {

// The engines behind files dropped on the editor: text recognition of an
// image and speech transcription of an audio or video file. Both report on
// the main queue. Until the application installs real engines, the ones made
// by unavailableRecognitionEngines() answer that nothing could be recognised,
// so that the review sheet shows its error.

class TextRecognizer {
public:
    using Observations = std::vector<platform::RecognizedTextObservation>;
    // With the text and the text lines it was formed from (both empty for an
    // image without text), or, when recognition failed, with nothing and the
    // reason ("" when there is none to tell).
    using Completion = std::function<void(std::optional<QString> text,
                                          std::optional<Observations> observations, QString error)>;

    virtual ~TextRecognizer() = default;
    // Recognises the text in the image file at `path`; `completion` runs once,
    // on the main queue.
    virtual void recognizeText(const QString& path, Completion completion) = 0;
};

// One transcription of one file.
class Transcriber {
public:
    // One recognised stretch of speech.
    struct Words {
        QString text;
        // Seconds from the start of the audio.
        double timestamp = 0;
        double duration = 0;

        bool operator==(const Words&) const = default;
    };

    virtual ~Transcriber() = default;
    // Once, with the whole transcript and its segments, or with nothing and
    // the reason ("" when unknown).
    std::function<void(std::optional<QString> text, std::vector<Words> words, QString error)> didFinish;
    // With the part transcribed so far.
    std::function<void(QString partial)> didProgress;
    // Starts; the callbacks run later, on the main queue.
    virtual void start() = 0;
    // Stops early; didFinish is not called after it.
    virtual void cancel() = 0;
    // What has been transcribed so far, and its segments.
    virtual QString transcription() const = 0;
    virtual std::vector<Words> transcriptionWords() const = 0;
};

// Makes the transcriber of the file at `path`.
using TranscriberFactory = std::function<std::shared_ptr<Transcriber>(const QString& path)>;

struct RecognitionEngines {
    std::shared_ptr<TextRecognizer> textRecognizer;
    TranscriberFactory makeTranscriber;
};

// Engines that recognise nothing, reporting "not available".
RecognitionEngines unavailableRecognitionEngines();

}  // namespace scrivloom
