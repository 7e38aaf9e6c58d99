#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace scrivloom {

// The engines behind files dropped on the editor: text recognition of an
// image and speech transcription of an audio or video file. Both report on
// the main queue. Until the application installs real engines, the ones made
// by unavailableTextRecognizer() and unavailableTranscriber() answer that
// nothing could be recognised, so that the review sheet shows its error.

class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;
    // Recognises the text in the image file at `path`; `completion` runs once,
    // on the main queue, with the text, or with nothing and the reason (""
    // when there is none to tell beyond that nothing was found).
    virtual void recognizeText(
        const QString& path, std::function<void(std::optional<QString> text, QString error)> completion) = 0;
};

// One transcription of one file.
class Transcriber {
public:
    virtual ~Transcriber() = default;
    // With the whole transcript, or nothing and the reason ("" when unknown).
    std::function<void(std::optional<QString> text, QString error)> didFinish;
    // With the part transcribed so far.
    std::function<void(QString partial)> didProgress;
    // Starts; the callbacks run later, on the main queue.
    virtual void start() = 0;
    // Stops early; didFinish is not called after it.
    virtual void cancel() = 0;
    // What has been transcribed so far.
    virtual QString transcription() const = 0;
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
