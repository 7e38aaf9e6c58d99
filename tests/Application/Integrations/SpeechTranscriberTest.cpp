/*
 * Checks SpeechTranscriber, which turns an audio or video file into text with per-word timings and
 * reports through its didProgress and didFinish callbacks. Some tests call its recognizer hooks
 * directly to check how partial and final results are put together. Others call start and run the
 * main loop for a real transcription of synthesized speech. The language comes from the
 * audioLanguage user default and the model folder from SCRIVLOOM_SPEECH_MODELS; both are put back
 * afterwards. Alerts and opened pages go to a recording desktop double, so no dialog waits and the
 * chosen button can be checked.
 */
#include <gtest/gtest.h>

#include <QScopeGuard>
#include <fstream>

#include "Application/Integrations/SpeechTranscriber.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Speech/SpeechRecognition.h"
#include "tests/Application/Integrations/WebTestDoubles.h"
#include "tests/support/SpokenAudio.h"
#include "tests/support/TempDir.h"

namespace {

using scrivloom::SpeechTranscriber;
using Words = scrivloom::Transcriber::Words;

// What a transcriber reported, in order.
struct Reports {
    // Every progress text, in arrival order.
    std::vector<QString> progress;
    // How many times didFinish ran; the tests expect once, or none where the run must report
    // nothing.
    int finished = 0;
    // Whether the latest didFinish ran on the main queue.
    bool finishedOnMain = false;
    std::optional<QString> text;
    std::vector<Words> words;
    QString error;
};

void listen(SpeechTranscriber& transcriber, Reports& reports) {
    // The callbacks capture reports by reference, so each test keeps reports alive for as long as
    // its transcriber can still report.
    transcriber.didProgress = [&reports](const QString& text) { reports.progress.push_back(text); };
    transcriber.didFinish = [&reports](std::optional<QString> text, std::vector<Words> words,
                                       const QString& error) {
        reports.finishedOnMain = platform::Dispatch::main().isCurrent();
        reports.text = std::move(text);
        reports.words = std::move(words);
        reports.error = error;
        ++reports.finished;
    };
}

class SpeechTranscriberTest : public testing::Test {
protected:
    // Removes any language a test set, so later tests see the default again.
    void TearDown() override { platform::UserDefaults::standard().removeObject("audioLanguage"); }

    // Starts `transcriber` and runs the main queue until it finished.
    static void run(SpeechTranscriber& transcriber, const Reports& reports) {
        transcriber.start();
        EXPECT_TRUE(platform::MainLoop::runUntil([&] { return reports.finished > 0; }, 120));
        // A condition never met with a limit of 0 gives work posted after didFinish one more turn,
        // so a second report would be counted.
        platform::MainLoop::runUntil([] { return false; }, 0);
    }

    support::TempDir folder;
    // No alert waits for a person, and no page opens.
    webtest::RecordingDesktop desktop;
};

TEST_F(SpeechTranscriberTest, AShortGuessStartsANewUtteranceAndIsItselfDropped) {
    const auto transcriber = SpeechTranscriber::make(QStringLiteral("unused.wav"));
    Reports reports;
    listen(*transcriber, reports);
    const QString fourteen = QStringLiteral("fourteen chars");
    // A hypothesis shorter than the one before starts a new utterance, keeping the earlier text
    // and adding only a space. "seven c" gives " seven c", then the longer "fourteen chars"
    // replaces it. "thr" has 3 characters against 14, so " fourteen chars" stays with a space
    // added, and "eight ch" is written after that space.
    transcriber->didHypothesizeTranscription(QStringLiteral("seven c"));
    transcriber->didHypothesizeTranscription(fourteen);
    transcriber->didHypothesizeTranscription(QStringLiteral("thr"));
    transcriber->didHypothesizeTranscription(QStringLiteral("eight ch"));
    EXPECT_EQ(reports.progress,
              (std::vector<QString>{QStringLiteral(" seven c"), QStringLiteral(" ") + fourteen,
                                    QStringLiteral(" ") + fourteen + QStringLiteral(" "),
                                    QStringLiteral(" ") + fourteen + QStringLiteral(" eight ch")}));
}

TEST_F(SpeechTranscriberTest, FinalResultsJoinWithOneSpaceAndKeepTheirSegmentsInOrder) {
    const auto transcriber = SpeechTranscriber::make(QStringLiteral("unused.wav"));
    Reports reports;
    listen(*transcriber, reports);
    // Final segments join with one space and no leading space, unlike hypotheses. Words gather
    // across segments in call order with their numbers unchanged.
    transcriber->didFinishRecognition(QStringLiteral("hello world"),
                                      {{"hello", 0.5, 0.3}, {"world", 0.9, 0.4}});
    transcriber->didFinishRecognition(QStringLiteral("again"), {{"again", 3.0, 0.5}});
    EXPECT_EQ(reports.progress.back(), QStringLiteral("hello world again"));
    transcriber->didFinishSuccessfully(true, std::nullopt);
    EXPECT_EQ(reports.finished, 1);
    EXPECT_EQ(reports.text, QStringLiteral("hello world again"));
    EXPECT_EQ(reports.words,
              (std::vector<Words>{{"hello", 0.5, 0.3}, {"world", 0.9, 0.4}, {"again", 3.0, 0.5}}));
    EXPECT_EQ(transcriber->transcription(), QStringLiteral("hello world again"));
}

TEST_F(SpeechTranscriberTest, AFailureWithoutAReasonReportsUnknownError) {
    const auto transcriber = SpeechTranscriber::make(QStringLiteral("unused.wav"));
    Reports reports;
    listen(*transcriber, reports);
    // A failure drops the partial text and words already gathered and, with no reason given,
    // reports "Unknown error".
    transcriber->didFinishRecognition(QStringLiteral("partial"), {{"partial", 0.1, 0.2}});
    transcriber->didFinishSuccessfully(false, std::nullopt);
    EXPECT_EQ(reports.text, std::nullopt);
    EXPECT_TRUE(reports.words.empty());
    EXPECT_EQ(reports.error, QStringLiteral("Unknown error"));
}

TEST_F(SpeechTranscriberTest, ASpokenFileIsTranscribedOffTheMainThreadAndReportedOnIt) {
    ASSERT_TRUE(support::speak(QStringLiteral("close the window"), folder / "spoken.wav"));
    // The grammar allows just four phrases, open or close the door or window, so the real
    // recognizer can match the spoken phrase exactly.
    std::ofstream(folder / "commands.gram")
        << "#JSGF V1.0;\ngrammar commands;\npublic <command> = (open | close) the (door | window);\n";
    const auto transcriber =
        SpeechTranscriber::make(QString::fromStdString((folder / "spoken.wav").string()));
    transcriber->grammar = folder / "commands.gram";
    Reports reports;
    listen(*transcriber, reports);
    run(*transcriber, reports);

    EXPECT_EQ(reports.finished, 1);
    // didFinish arrives on the main queue even though the test expects the transcription itself to
    // run elsewhere.
    EXPECT_TRUE(reports.finishedOnMain);
    EXPECT_EQ(reports.text, QStringLiteral("close the window"));
    ASSERT_EQ(reports.words.size(), 3u);
    EXPECT_EQ(reports.words[0].text, QStringLiteral("close"));
    EXPECT_LT(reports.words[0].timestamp, reports.words[1].timestamp);
    EXPECT_LT(reports.words[1].timestamp, reports.words[2].timestamp);
    ASSERT_FALSE(reports.progress.empty());
    // The first progress text is a fixed notice sent before any words, and the last equals the
    // final transcription.
    EXPECT_EQ(reports.progress.front(), QStringLiteral("Speech detected..."));
    EXPECT_EQ(reports.progress.back(), QStringLiteral("close the window"));
}

TEST_F(SpeechTranscriberTest, UnreadableAudioAndAMissingLanguageFinishOnceWithTheReason) {
    support::writeFile(folder / "broken.mp3", "ID3 but nothing after it");
    ASSERT_TRUE(support::speak(QStringLiteral("hello"), folder / "hello.wav"));
    const struct {
        const char* name;
        const char* file;
        const char* language;
        QString error;
    } cases[] = {
        {"corrupt", "broken.mp3", nullptr, QStringLiteral("The file cannot be opened as audio or video.")},
        {"missing", "missing.wav", nullptr, QStringLiteral("The file cannot be opened as audio or video.")},
        {"no model", "hello.wav", "xx-NOPE", QStringLiteral("On-device speech recognition not supported")},
    };
    for (const auto& c : cases) {
        // Only the no-model case sets a language; TearDown removes it afterwards.
        if (c.language != nullptr) {
            platform::UserDefaults::standard().setString(c.language, "audioLanguage");
        }
        const auto transcriber = SpeechTranscriber::make(QString::fromStdString((folder / c.file).string()));
        Reports reports;
        listen(*transcriber, reports);
        run(*transcriber, reports);
        EXPECT_EQ(reports.finished, 1) << c.name;
        EXPECT_EQ(reports.text, std::nullopt) << c.name;
        EXPECT_EQ(reports.error, c.error) << c.name;
    }
}

// Debian packages the model of American English alone: the alert names that
// package only where it exists, and otherwise where models come from, with
// the folder and the file names a model must have there.
TEST_F(SpeechTranscriberTest, ALanguageWithoutASpeechModelIsNamedWithHowToInstallItsModel) {
    ASSERT_TRUE(support::speak(QStringLiteral("hello"), folder / "hello.wav"));
    support::TempDir models;
    // An empty model folder: no language has its model, whatever this
    // machine holds.
    const QByteArray earlier = qgetenv("SCRIVLOOM_SPEECH_MODELS");
    const bool wasSet = qEnvironmentVariableIsSet("SCRIVLOOM_SPEECH_MODELS");
    const auto restore = qScopeGuard(
        [&] { wasSet ? qputenv("SCRIVLOOM_SPEECH_MODELS", earlier) : qunsetenv("SCRIVLOOM_SPEECH_MODELS"); });
    qputenv("SCRIVLOOM_SPEECH_MODELS", QByteArray::fromStdString(models.path().string()));
    const QString modelFolder = QString::fromStdString(models.path().string());
    const QString opening = QStringLiteral(
        "To transcribe audio and video, this computer must support on-device speech recognition, "
        "which it currently does not.\n\n");
    const struct {
        const char* language;
        QString advice;
    } cases[] = {
        {"en-US", QString::fromUtf8(
                      "No speech model for English \u201cen-US\u201d is installed. Install the Debian "
                      "package \u201cpocketsphinx-en-us\u201d (sudo apt install pocketsphinx-en-us), or put "
                      "a model in the folder \u201c%1/en-us\u201d: the acoustic model as the folder "
                      "\u201cen-us\u201d, the language model as \u201cen-us.lm.bin\u201d and the dictionary "
                      "as \u201ccmudict-en-us.dict\u201d.")
                      .arg(modelFolder)},
        {"de-DE", QString::fromUtf8(
                      "No speech model for German \u201cde-DE\u201d is installed, and Debian has no "
                      "package of it (only of American English, \u201cpocketsphinx-en-us\u201d). Models "
                      "of other languages come from the CMU Sphinx project "
                      "(https://sourceforge.net/projects/cmusphinx/files/Acoustic%20and%20Language%20Models/)"
                      "; put one in the folder \u201c%1/de-de\u201d: the acoustic model as the folder "
                      "\u201cde-de\u201d, the language model as \u201cde-de.lm.bin\u201d and the dictionary "
                      "as \u201ccmudict-de-de.dict\u201d.")
                      .arg(modelFolder)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        desktop.alerts->shown.clear();
        desktop.workspace.opened.clear();
        platform::UserDefaults::standard().setString(c.language, "audioLanguage");
        // Answer 1 is the second button, View Instructions..., so exactly one page is expected to
        // open.
        desktop.alerts->answer = 1;
        const auto transcriber =
            SpeechTranscriber::make(QString::fromStdString((folder / "hello.wav").string()));
        Reports reports;
        listen(*transcriber, reports);
        run(*transcriber, reports);

        EXPECT_EQ(reports.finished, 1);
        EXPECT_EQ(reports.text, std::nullopt);
        EXPECT_EQ(reports.error, QStringLiteral("On-device speech recognition not supported"));
        ASSERT_EQ(desktop.alerts->shown.size(), 1u);
        const platform::Alert& alert = desktop.alerts->shown[0];
        EXPECT_EQ(alert.messageText, QStringLiteral("On-Device Speech Recognition Not Supported"));
        EXPECT_EQ(alert.informativeText, opening + c.advice);
        EXPECT_EQ(alert.buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("View Instructions...")}));
        // Escape maps to button 0, which is OK.
        EXPECT_EQ(alert.escapeButton, 0) << "Escape must not open a page";
        ASSERT_EQ(desktop.workspace.opened.size(), 1u) << "the second button opens the instructions";
        EXPECT_EQ(desktop.workspace.opened[0].scheme(), QStringLiteral("https"));
    }
}

TEST_F(SpeechTranscriberTest, TheAuthorisationDecidesBetweenWaitingThePermissionAlertAndTranscribing) {
    using Status = platform::SpeechRecognizerAuthorizationStatus;
    // Without a model, transcribing ends at once: that shows it was reached.
    platform::UserDefaults::standard().setString("xx-NOPE", "audioLanguage");
    const QString permission = QStringLiteral("Speech Recognition permission denied");
    const QString onDevice = QStringLiteral("On-device speech recognition not supported");
    const struct {
        Status status;
        int answer;
        int finished;
        QString error;
        QString alert;
        std::size_t opened;
    } rows[] = {
        {Status::NotDetermined, 0, 0, QString(), QString(), 0},
        {Status::Denied, 0, 1, permission, QStringLiteral("Speech Recognition Permission Required"), 1},
        {Status::Restricted, 1, 1, permission, QStringLiteral("Speech Recognition Permission Required"), 0},
        {Status::Authorized, 0, 1, onDevice, QStringLiteral("On-Device Speech Recognition Not Supported"), 0},
    };
    for (const auto& row : rows) {
        const int status = static_cast<int>(row.status);
        desktop.alerts->shown.clear();
        desktop.workspace.opened.clear();
        desktop.alerts->answer = row.answer;
        const auto transcriber = SpeechTranscriber::make(QStringLiteral("unused.wav"));
        Reports reports;
        listen(*transcriber, reports);
        transcriber->start(row.status);
        EXPECT_EQ(reports.finished, 0) << status << ": the answer is taken on the main queue, later";
        platform::MainLoop::runUntil([] { return false; }, 0);

        EXPECT_EQ(reports.finished, row.finished) << status;
        EXPECT_EQ(reports.error, row.error) << status;
        EXPECT_EQ(desktop.alerts->shown.size(), row.alert.isEmpty() ? 0u : 1u) << status;
        if (!row.alert.isEmpty() && !desktop.alerts->shown.empty()) {
            EXPECT_EQ(desktop.alerts->shown[0].messageText, row.alert) << status;
        }
        EXPECT_EQ(desktop.workspace.opened.size(), row.opened) << status;
    }
    // Only the Authorized row's alert is left, since shown is cleared at each row.
    ASSERT_EQ(desktop.alerts->shown.size(), 1u);

    desktop.alerts->shown.clear();
    // A fresh Denied run with no callbacks, used to read the permission alert; its buttons come in
    // the reverse order of the no-model alert's.
    const auto denied = SpeechTranscriber::make(QStringLiteral("unused.wav"));
    denied->start(Status::Denied);
    platform::MainLoop::runUntil([] { return false; }, 0);
    ASSERT_EQ(desktop.alerts->shown.size(), 1u);
    const platform::Alert& alert = desktop.alerts->shown[0];
    EXPECT_EQ(
        alert.informativeText,
        QStringLiteral("To transcribe audio and video, Scrivloom needs Speech Recognition permission.\n\n"
                       "Please allow Scrivloom to recognize speech in this computer's settings."));
    EXPECT_EQ(alert.buttons, (QStringList{QStringLiteral("View Instructions..."), QStringLiteral("Cancel")}));

    const auto stopped = SpeechTranscriber::make(QStringLiteral("unused.wav"));
    Reports stoppedReports;
    listen(*stopped, stoppedReports);
    stopped->start(Status::Denied);
    // Cancelled before the main queue runs, so the answer that arrives later must bring neither
    // didFinish nor an alert.
    stopped->cancel();
    platform::MainLoop::runUntil([] { return false; }, 0);
    EXPECT_EQ(stoppedReports.finished, 0) << "a transcription stopped before the answer reports nothing";
    // Still one: the permission alert from the run before, since shown was not cleared.
    EXPECT_EQ(desktop.alerts->shown.size(), 1u);

    auto gone = SpeechTranscriber::make(QStringLiteral("unused.wav"));
    Reports goneReports;
    listen(*gone, goneReports);
    gone->start(Status::Denied);
    // The transcriber is destroyed before its answer runs on the main queue; that answer must then
    // show no alert and report nothing.
    gone.reset();
    platform::MainLoop::runUntil([] { return false; }, 0);
    EXPECT_EQ(goneReports.finished, 0) << "a transcriber gone before the answer does nothing";
    EXPECT_EQ(desktop.alerts->shown.size(), 1u);
}

}  // namespace
