/*
 * Transcribes an audio file on the device and reports progress and the outcome through the
 * didProgress and didFinish handlers. start looks at the speech permission. transcribe then picks
 * the language, explains in a modal alert when its model is missing, and otherwise decodes and
 * recognises the audio on a background queue. Each event from that work is posted back to the main
 * queue, where the partial and final texts are updated. The work holds only a weak reference and a
 * shared stop flag, so a transcriber that is gone or cancelled gets no further reports; make
 * provides the shared_ptr ownership that weak_from_this needs.
 */
#include "Application/Integrations/SpeechTranscriber.h"

#include <QLocale>
#include <QUrl>

#include "Application/Commands/Settings.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Speech/AudioDecoding.h"
#include "Platform/Speech/SpeechRecognition.h"
#include "Platform/Text/Graphemes.h"

namespace scrivloom {
namespace {

// Used when the audio language setting is unset or empty.
constexpr const char* kDefaultLanguage = "en-US";
constexpr const char* kPermissionHelpPage = "https://scrivloom.org/help#speech-recognition";
constexpr const char* kModelHelpPage = "https://scrivloom.org/help#speech-models";
// Where the speech models of languages other than American English are
// published.
constexpr const char* kModelDownloads =
    "https://sourceforge.net/projects/cmusphinx/files/Acoustic%20and%20Language%20Models/";

// Which language lacks its model and how to install one: the language's
// English name when it has one, its tag, the Debian package where there is
// one or else where models come from, and the folder and names a model
// takes.
QString missingModelAdvice(const std::string& languageTag) {
    // Example: a tag QLocale understands, such as "de-DE", gives the English language name before
    // the quoted tag, "German “de-DE”"; an unrecognised tag gives the quoted tag alone.
    const auto named = [](const std::string& tag) {
        const QLocale locale(QString::fromStdString(tag));
        QString language = QString::fromUtf8("\u201c%1\u201d").arg(QString::fromStdString(tag));
        if (locale.language() != QLocale::C && locale.language() != QLocale::AnyLanguage) {
            language = QLocale::languageToString(locale.language()) + QLatin1Char(' ') + language;
        }
        return language;
    };
    const platform::SpeechModelNames names = platform::speechModelNames(languageTag);
    const QString where =
        QString::fromUtf8(
            "the folder \u201c%1\u201d: the acoustic model as the folder \u201c%2\u201d, the language model "
            "as \u201c%3\u201d and the dictionary as \u201c%4\u201d.")
            .arg(QString::fromStdString(platform::speechModelFolder(languageTag).string()),
                 QString::fromStdString(names.acoustic), QString::fromStdString(names.languageModel),
                 QString::fromStdString(names.dictionary));
    // With a package, the advice offers it and the model folder as alternatives. Without one, it
    // names the package of the packaged language and where other models come from.
    if (const auto package = platform::speechModelPackage(languageTag)) {
        return QString::fromUtf8(
                   "No speech model for %1 is installed. Install the Debian package \u201c%2\u201d "
                   "(sudo apt install %2), or put a model in %3")
            .arg(named(languageTag), QString::fromStdString(*package), where);
    }
    return QString::fromUtf8(
               "No speech model for %1 is installed, and Debian has no package of it (only of American "
               "English, \u201c%2\u201d). Models of other languages come from the CMU Sphinx project (%3); "
               "put one in %4")
        .arg(named(languageTag),
             QString::fromStdString(
                 platform::speechModelPackage(platform::kPackagedSpeechLanguage).value_or("")),
             QString::fromLatin1(kModelDownloads), where);
}

// Words are joined by single spaces; an empty list gives an empty string.
QString joined(const std::vector<platform::SpokenWord>& words) {
    QStringList texts;
    for (const platform::SpokenWord& word : words) {
        texts.push_back(QString::fromStdString(word.text));
    }
    return texts.join(QLatin1Char(' '));
}

}  // namespace

std::shared_ptr<SpeechTranscriber> SpeechTranscriber::make(QString audioFile) {
    return std::make_shared<SpeechTranscriber>(std::move(audioFile));
}

SpeechTranscriber::SpeechTranscriber(QString audioFile) : audioFileURL(std::move(audioFile)) {}

void SpeechTranscriber::start() {
    start(platform::speechRecognizerAuthorizationStatus());
}

void SpeechTranscriber::start(platform::SpeechRecognizerAuthorizationStatus status) {
    // A second start while one is running does nothing; running_ is cleared only in
    // didFinishSuccessfully.
    if (running_) {
        return;
    }
    running_ = true;
    // The status is read before the hop, so the alert or transcribe begins from the main queue.
    platform::Dispatch::main().async([weak = weak_from_this(), status] {
        // A transcription stopped before the answer came reports nothing more.
        const auto self = weak.lock();
        if (!self || self->cancelled_->load()) {
            return;
        }
        switch (status) {
            case platform::SpeechRecognizerAuthorizationStatus::NotDetermined:
                break;
            case platform::SpeechRecognizerAuthorizationStatus::Denied:
            case platform::SpeechRecognizerAuthorizationStatus::Restricted:
                self->showPermissionDeniedAlert();
                break;
            case platform::SpeechRecognizerAuthorizationStatus::Authorized:
                self->transcribe();
                break;
        }
    });
}

void SpeechTranscriber::showPermissionDeniedAlert() {
    // Reported first, so didFinish hears of the failure before the modal alert is answered; answer
    // 0 is the first button, View Instructions.
    fail(QStringLiteral("Speech Recognition permission denied"));
    const int answer = platform::AlertPresenter::current().runModal(
        {QStringLiteral("Speech Recognition Permission Required"),
         QStringLiteral("To transcribe audio and video, Scrivloom needs Speech Recognition permission.\n\n"
                        "Please allow Scrivloom to recognize speech in this computer's settings."),
         {QStringLiteral("View Instructions..."), QStringLiteral("Cancel")}});
    if (answer == 0) {
        platform::Workspace::shared().openURL(QUrl(QString::fromLatin1(kPermissionHelpPage)));
    }
}

void SpeechTranscriber::transcribe() {
    std::string language = settings::audioLanguage().get().value_or("");
    if (language.empty()) {
        language = kDefaultLanguage;
    }
    // Example: with no language setting the tag is en-US, and if its model is missing the run
    // fails at once, with an alert carrying missingModelAdvice.
    if (!platform::isSpeechLanguageInstalled(language)) {
        fail(QStringLiteral("On-device speech recognition not supported"));
        platform::Alert alert{
            QStringLiteral("On-Device Speech Recognition Not Supported"),
            QStringLiteral(
                "To transcribe audio and video, this computer must support on-device speech recognition, "
                "which it currently does not.") +
                QStringLiteral("\n\n") + missingModelAdvice(language),
            {QStringLiteral("OK"), QStringLiteral("View Instructions...")}};
        // Escape must not open a web page.
        alert.escapeButton = 0;
        // Button 1 is View Instructions, the only answer that opens the help page.
        if (platform::AlertPresenter::current().runModal(alert) == 1) {
            platform::Workspace::shared().openURL(QUrl(QString::fromLatin1(kModelHelpPage)));
        }
        return;
    }
    // The background work never holds a strong reference to the transcriber, so dropping the last
    // shared_ptr ends all reporting without waiting for that work.
    const std::weak_ptr<SpeechTranscriber> weak = weak_from_this();
    // Every report hops to the main queue and is dropped there once the
    // transcriber is gone or stopped.
    const auto onMain = [weak, cancelled = cancelled_](auto report) {
        platform::Dispatch::main().async([weak, cancelled, report = std::move(report)] {
            if (auto self = weak.lock(); self && !cancelled->load()) {
                report(*self);
            }
        });
    };
    // The path, grammar and language are captured as copies, so the background work reads no
    // member of the transcriber while it runs.
    platform::Dispatch::global().async([path = audioFileURL.toStdString(), grammar = grammar, language,
                                        cancelled = cancelled_, onMain] {
        // Decoding and recognition are both handed the shared stop flag that cancel sets.
        const platform::DecodedAudio audio = platform::decodeSpeechAudio(path, *cancelled);
        if (!audio.succeeded) {
            // A decoding failure ends the run here, before any recognition event is sent.
            onMain([error = QString::fromStdString(audio.error)](SpeechTranscriber& self) {
                self.didFinishSuccessfully(false, error);
            });
            return;
        }
        const platform::SpeechRecognitionEvents events{
            [onMain] { onMain([](SpeechTranscriber& self) { self.speechRecognitionDidDetectSpeech(); }); },
            [onMain](const std::string& hypothesis) {
                onMain([text = QString::fromStdString(hypothesis)](SpeechTranscriber& self) {
                    self.didHypothesizeTranscription(text);
                });
            },
            [onMain](const std::vector<platform::SpokenWord>& words) {
                // Each batch is converted to Words and joined on the background queue; only these
                // values cross to the main queue.
                std::vector<Words> segments;
                for (const platform::SpokenWord& word : words) {
                    segments.push_back({QString::fromStdString(word.text), word.timestamp, word.duration});
                }
                onMain([text = joined(words), segments = std::move(segments)](SpeechTranscriber& self) {
                    self.didFinishRecognition(text, segments);
                });
            }};
        const platform::SpeechRecognitionResult result =
            platform::recognizeSpeech(audio.samples, {language, grammar}, events, *cancelled);
        // An empty error string becomes no error, so a failed result without text ends as "Unknown
        // error".
        onMain([result](SpeechTranscriber& self) {
            self.didFinishSuccessfully(
                result.succeeded,
                result.error.empty() ? std::nullopt : std::optional(QString::fromStdString(result.error)));
        });
    });
}

void SpeechTranscriber::fail(const QString& error) {
    didFinishSuccessfully(false, error);
}

void SpeechTranscriber::cancel() {
    // Only sets the shared flag; any report still queued for the main queue is then dropped,
    // including the final one.
    cancelled_->store(true);
}

void SpeechTranscriber::progress(const QString& text) {
    if (didProgress) {
        didProgress(text);
    }
}

void SpeechTranscriber::speechRecognitionDidDetectSpeech() {
    progress(QStringLiteral("Speech detected..."));
}

void SpeechTranscriber::didHypothesizeTranscription(const QString& hypothesis) {
    // Lengths are counted in graphemes. A hypothesis under half as long as the current partial
    // starts a new utterance. For example, with a 40-grapheme partial, a 15-grapheme hypothesis
    // (15 < 20) moves the partial into tempFullTranscription_ and empties it. With no partial the
    // threshold is 0, so the first hypothesis is always kept.
    const double length = double(platform::graphemeCount(hypothesis));
    const double previous = double(platform::graphemeCount(tempPartialTranscription_));
    if (length < 0.5 * previous) {
        tempFullTranscription_ += QLatin1Char(' ') + tempPartialTranscription_;
        tempPartialTranscription_.clear();
    } else {
        tempPartialTranscription_ = hypothesis;
    }
    progress(tempFullTranscription_ + QLatin1Char(' ') + tempPartialTranscription_);
}

void SpeechTranscriber::didFinishRecognition(const QString& formatted, const std::vector<Words>& segments) {
    for (const Words& segment : segments) {
        // Segments at or below -100 are left out of the timed words, but their text still reaches
        // transcription_ through formatted.
        if (segment.timestamp > -100.0) {
            transcriptionWords_.push_back(segment);
        }
    }
    // Each batch follows a space; the leading space is trimmed in what is shown and returned.
    transcription_ += QLatin1Char(' ') + formatted;
    progress(transcription_.trimmed());
}

void SpeechTranscriber::didFinishSuccessfully(bool successfully, const std::optional<QString>& error) {
    running_ = false;
    // running_ is cleared first so a new start can run. The handler is copied, so the call keeps
    // working even if it reassigns didFinish.
    const auto finish = didFinish;
    if (!finish) {
        return;
    }
    if (successfully) {
        // On success any error passed along is ignored; on failure neither text nor words are
        // reported.
        finish(transcription_.trimmed(), transcriptionWords_, QString());
    } else {
        finish(std::nullopt, {}, error.value_or(QStringLiteral("Unknown error")));
    }
}

}  // namespace scrivloom
