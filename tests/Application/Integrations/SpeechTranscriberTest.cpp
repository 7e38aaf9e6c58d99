#include <gtest/gtest.h>

#include <fstream>

#include "Application/Integrations/SpeechTranscriber.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/support/SpokenAudio.h"
#include "tests/support/TempDir.h"

namespace {

using scrivloom::SpeechTranscriber;
using Words = scrivloom::Transcriber::Words;

// What a transcriber reported, in order.
struct Reports {
    std::vector<QString> progress;
    int finished = 0;
    bool finishedOnMain = false;
    std::optional<QString> text;
    std::vector<Words> words;
    QString error;
};

void listen(SpeechTranscriber& transcriber, Reports& reports) {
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
    void TearDown() override { platform::UserDefaults::standard().removeObject("audioLanguage"); }

    // Starts `transcriber` and runs the main queue until it finished.
    static void run(SpeechTranscriber& transcriber, const Reports& reports) {
        transcriber.start();
        EXPECT_TRUE(platform::MainLoop::runUntil([&] { return reports.finished > 0; }, 120));
        platform::MainLoop::runUntil([] { return false; }, 0);
    }

    support::TempDir folder;
};

TEST_F(SpeechTranscriberTest, AShortGuessStartsANewUtteranceAndIsItselfDropped) {
    const auto transcriber = SpeechTranscriber::make(QStringLiteral("unused.wav"));
    Reports reports;
    listen(*transcriber, reports);
    const QString fourteen = QStringLiteral("fourteen chars");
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
    transcriber->didFinishRecognition(QStringLiteral("partial"), {{"partial", 0.1, 0.2}});
    transcriber->didFinishSuccessfully(false, std::nullopt);
    EXPECT_EQ(reports.text, std::nullopt);
    EXPECT_TRUE(reports.words.empty());
    EXPECT_EQ(reports.error, QStringLiteral("Unknown error"));
}

TEST_F(SpeechTranscriberTest, ASpokenFileIsTranscribedOffTheMainThreadAndReportedOnIt) {
    ASSERT_TRUE(support::speak(QStringLiteral("close the window"), folder / "spoken.wav"));
    std::ofstream(folder / "commands.gram")
        << "#JSGF V1.0;\ngrammar commands;\npublic <command> = (open | close) the (door | window);\n";
    const auto transcriber =
        SpeechTranscriber::make(QString::fromStdString((folder / "spoken.wav").string()));
    transcriber->grammar = folder / "commands.gram";
    Reports reports;
    listen(*transcriber, reports);
    run(*transcriber, reports);

    EXPECT_EQ(reports.finished, 1);
    EXPECT_TRUE(reports.finishedOnMain);
    EXPECT_EQ(reports.text, QStringLiteral("close the window"));
    ASSERT_EQ(reports.words.size(), 3u);
    EXPECT_EQ(reports.words[0].text, QStringLiteral("close"));
    EXPECT_LT(reports.words[0].timestamp, reports.words[1].timestamp);
    EXPECT_LT(reports.words[1].timestamp, reports.words[2].timestamp);
    ASSERT_FALSE(reports.progress.empty());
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
        {"no model", "hello.wav", "xx-NOPE",
         QStringLiteral("Speech recognition for \"xx-NOPE\" is not installed.")},
    };
    for (const auto& c : cases) {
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

}  // namespace
