/*
 * Supplies placeholder engines that never recognise anything. Each request answers "not available"
 * on the main queue, always after the call has returned, so callers see the same ordering they
 * would with a real engine.
 */
#include "Application/Editor/Recognition.h"

#include <QCoreApplication>

#include "Platform/Foundation/Dispatch.h"

namespace scrivloom {
namespace {

class UnavailableTextRecognizer final : public TextRecognizer {
public:
    void recognizeText(const QString&, Completion completion) override {
        platform::Dispatch::main().async([completion = std::move(completion)] {
            completion(std::nullopt, std::nullopt,
                       QCoreApplication::translate("Recognition", "Text recognition is not available."));
        });
    }
};

class UnavailableTranscriber final : public Transcriber,
                                     public std::enable_shared_from_this<UnavailableTranscriber> {
public:
    void start() override {
        // With only a weak reference, a transcriber released before the queued block runs reports
        // nothing, and cancelled_ keeps the rule that didFinish never follows cancel().
        platform::Dispatch::main().async([weak = weak_from_this()] {
            auto self = weak.lock();
            if (self && !self->cancelled_ && self->didFinish) {
                self->didFinish(
                    std::nullopt, {},
                    QCoreApplication::translate("Recognition", "Speech recognition is not available."));
            }
        });
    }
    void cancel() override { cancelled_ = true; }
    QString transcription() const override { return {}; }
    std::vector<Words> transcriptionWords() const override { return {}; }

private:
    bool cancelled_ = false;
};

}  // namespace

RecognitionEngines unavailableRecognitionEngines() {
    return {std::make_shared<UnavailableTextRecognizer>(),
            [](const QString&) -> std::shared_ptr<Transcriber> {
                return std::make_shared<UnavailableTranscriber>();
            }};
}

}  // namespace scrivloom
