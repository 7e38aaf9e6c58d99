#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

#include "Application/Editor/Recognition.h"

namespace scrivloom {

class ConfirmOCRWindowController;
class EditorHost;

// The review sheets the editor opens on its window: the text recognised in
// an image, or the transcription of a recording, shown while the engine
// works (the busy indicator runs meanwhile) and then for the person to take
// ("Save and Insert" hands it to the host's result routine, which puts it
// into the note through the note's one door) or leave. Owned by the editor
// pane; the host outlives it. Main thread only; the engines report from
// their workers, and what they report is dropped once the sheet is gone.
class ReviewSheets : public QObject {
    Q_OBJECT

public:
    ReviewSheets(EditorHost& host, RecognitionEngines engines, QObject* parent = nullptr);

    // Recognises the text of an image file into a new sheet; a file that is
    // no image shows the sheet's error, with the reason, at once.
    void recognizeText(const QUrl& imageFile);
    // Transcribes an audio or video file into a new sheet, showing what is
    // heard as it comes; stopping keeps what was heard so far.
    void transcribeAudio(const QUrl& audioFile);
    // The latest transcription, kept until the next one.
    const std::shared_ptr<Transcriber>& transcriber() const { return transcriber_; }

private:
    std::shared_ptr<ConfirmOCRWindowController> beginReviewSheet(const QString& errorMessage);

    EditorHost& host_;
    RecognitionEngines engines_;
    std::shared_ptr<Transcriber> transcriber_;
};

}  // namespace scrivloom
