/*
 * Exercises text recognition on images drawn at run time. OCRCapture::recognizeText takes an image
 * and later calls back with the text, the word observations and a failure reason. The fixture's
 * recognize helper gathers that callback into an Outcome and spins the main loop until it has
 * arrived. With useVisualOCR off the text is the plain form; with it on, the text is
 * OCRCapture::layoutText at scale 1.0, which keeps spaces, columns and indentation. The editor's
 * recognizer from installedRecognitionEngines is then tested on image files, including broken,
 * empty, missing and oversized ones.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <limits>
#include <vector>

#include "Application/Integrations/InstalledEngines.h"
#include "Application/Integrations/OCRCapture.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/support/DrawnText.h"
#include "tests/support/TempDir.h"

namespace {

using scrivloom::OCRCapture;

// Recognition settings of one test, removed again afterwards.
class OCRCaptureTest : public testing::Test {
protected:
    void TearDown() override {
        defaults().removeObject("useVisualOCR");
        defaults().removeObject("ocrLanguage");
    }
    // The shared settings store; values set here are the ones the next recognition sees.
    static platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

    // Everything one completion delivered, with calls counting completions so that a second one
    // would show.
    struct Outcome {
        int calls = 0;
        bool onMainThread = true;
        std::optional<QString> text;
        std::optional<OCRCapture::Observations> observations;
        QString failure;
    };

    static Outcome recognize(QImage image) {
        // Held by shared_ptr because the callback keeps its own copy and may run on another
        // thread; the captured pointer keeps the Outcome alive for as long as the callback needs
        // it.
        auto outcome = std::make_shared<Outcome>();
        OCRCapture::recognizeText(std::move(image), [outcome](auto text, auto observations, QString failure) {
            // Recorded inside the callback, because the plain recognizeText is expected to answer
            // off the main thread.
            outcome->onMainThread = platform::Dispatch::main().isCurrent();
            outcome->text = std::move(text);
            outcome->observations = std::move(observations);
            outcome->failure = std::move(failure);
            ++outcome->calls;
        });
        // Waits, with a limit of 60, until the first completion arrives; if it never comes, the
        // expectation fails instead of the test hanging.
        EXPECT_TRUE(platform::MainLoop::runUntil([&] { return outcome->calls > 0; }, 60));
        // Gives the loop one more pass with a zero limit, so a duplicate completion queued behind
        // the first is counted before the Outcome is copied out.
        platform::MainLoop::runUntil([] { return false; }, 0);
        return *outcome;
    }
};

TEST_F(OCRCaptureTest, RecognisesDrawnTextOffTheMainThreadInThePlainForm) {
    const Outcome outcome = recognize(support::drawText(QStringLiteral("HELLO WORLD 2026")).image);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.onMainThread);
    // The plain form puts one space after every recognised word, hence the trailing space.
    EXPECT_EQ(outcome.text, "HELLO WORLD 2026 ");
    ASSERT_TRUE(outcome.observations);
    EXPECT_EQ(outcome.observations->size(), 1u) << "one observation per line";
}

TEST_F(OCRCaptureTest, PositionalFormWhenVisualOCRIsOn) {
    defaults().setBool(true, "useVisualOCR");
    const Outcome outcome = recognize(support::drawText(QStringLiteral("HELLO WORLD 2026")).image);
    ASSERT_TRUE(outcome.text && outcome.observations);
    // The delivered text equals a fresh layout of the same observations at scale 1.0.
    EXPECT_EQ(*outcome.text, OCRCapture::layoutText(*outcome.observations, 1.0));
    // Two newlines surround the single line of words, and simplified() strips the layout's padding
    // so that only the words are compared.
    EXPECT_EQ(outcome.text->count(QLatin1Char('\n')), 2);
    EXPECT_EQ(outcome.text->simplified(), "HELLO WORLD 2026");
}

TEST_F(OCRCaptureTest, ThePositionalFormKeepsTheWordsOfALineOnOneLineInTheirOrder) {
    // Descenders and capitals give the words of one line different bottoms.
    struct Line {
        const char* text;
        int baseline;
    };
    // Each line gives its text and baseline in pixels; with 32-pixel type, the words of one line
    // still mix descenders and capitals.
    const std::vector<std::vector<Line>> pages = {
        {{"Name        Quantity", 80}, {"apple        12", 150}, {"grapes       7", 220}},
        {{"The quick brown fox jumps", 100}, {"over the lazy dog quietly", 200}},
        {{"Alpha Beta Gamma Delta", 100}, {"happy puppy yogurt jelly", 170}, {"ONE TWO THREE FOUR", 240}},
    };
    for (const auto& page : pages) {
        // A 900 by 300 page for each case; the painter must end() before the image is handed to
        // recognition.
        QImage image = support::blankImage({900, 300});
        QPainter painter(&image);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(32);
        painter.setFont(font);
        painter.setPen(Qt::black);
        QStringList drawn;
        for (const Line& line : page) {
            painter.drawText(QPoint(40, line.baseline), QString::fromLatin1(line.text));
            // simplified() collapses the runs of spaces in the drawn columns, so only the order of
            // the words and their grouping into lines are compared.
            drawn.append(QString::fromLatin1(line.text).simplified());
        }
        painter.end();

        const Outcome outcome = recognize(image);
        ASSERT_TRUE(outcome.observations);
        QStringList shown;
        for (const QString& line :
             OCRCapture::layoutText(*outcome.observations, 1.0).split(QLatin1Char('\n'))) {
            if (!line.trimmed().isEmpty()) {
                shown.append(line.simplified());
            }
        }
        // Joining with " | " turns each side into one string, so a failure prints the whole page
        // at once.
        EXPECT_EQ(shown.join(QStringLiteral(" | ")).toStdString(),
                  drawn.join(QStringLiteral(" | ")).toStdString());
    }
}

// Monospaced lines, one above the other with room between them, so that a
// space in the image is one character of the text.
QImage drawnLines(const QStringList& lines) {
    constexpr int kLineHeight = 70;
    // Baselines sit at 60 + 70·i on an image 70·n + 40 high: three lines give baselines 60, 130
    // and 200 on a 250-pixel image.
    QImage image = support::blankImage({900, kLineHeight * static_cast<int>(lines.size()) + 40});
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(32);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        painter.drawText(QPoint(40, 60 + kLineHeight * static_cast<int>(i)), lines[i]);
    }
    return image;
}

// The lines of a positional form that hold text, without the space that
// ends each and without the indentation they all share.
QStringList shownLines(const QString& layout) {
    QStringList shown;
    // Starts at the largest value, so the first line that holds text sets the shared indentation.
    qsizetype shared = std::numeric_limits<qsizetype>::max();
    for (const QString& line : layout.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty()) {
            continue;
        }
        // Lines of only spaces were skipped above, so they cannot force the shared indentation
        // down to zero.
        shown.append(line.endsWith(QLatin1Char(' ')) ? line.chopped(1) : line);
        const auto text = std::find_if(line.begin(), line.end(), [](QChar c) { return c != u' '; });
        // For example, lines indented by 10 and 14 spaces leave shared at 10, and 4 spaces remain
        // on the second line.
        shared = std::min(shared, static_cast<qsizetype>(text - line.begin()));
    }
    for (QString& line : shown) {
        line.remove(0, shared);
    }
    return shown;
}

TEST_F(OCRCaptureTest, ThePositionalFormKeepsTheSpacesColumnsAndIndentationOfTheImage) {
    const struct {
        const char* name;
        QStringList lines;
    } cases[] = {
        {"a phrase keeps one space between its words", {QStringLiteral("Invoice Number 4711")}},
        {"columns start at the same place on every line",
         {QStringLiteral("Name        Price"), QStringLiteral("Apple       1.20"),
          QStringLiteral("Red Grapes  3.99")}},
        {"an indented line stays indented",
         {QStringLiteral("Total due"), QStringLiteral("    Paid in full")}},
    };
    for (const auto& c : cases) {
        const Outcome outcome = recognize(drawnLines(c.lines));
        ASSERT_TRUE(outcome.observations) << c.name;
        const QString layout = OCRCapture::layoutText(*outcome.observations, 1.0);
        // The raw layout is printed after the case name, so a mismatch shows the spacing that was
        // actually produced.
        EXPECT_EQ(shownLines(layout).join(QLatin1Char('\n')).toStdString(),
                  c.lines.join(QLatin1Char('\n')).toStdString())
            << c.name << "\n"
            << layout.toStdString();
    }
}

TEST_F(OCRCaptureTest, AnImageWithoutTextCompletesOnceWithTheEmptyTextInEitherForm) {
    // Runs with both forms; a blank image must give an empty, non-null text and an empty list of
    // observations, not a failure.
    for (const bool visual : {false, true}) {
        defaults().setBool(visual, "useVisualOCR");
        const Outcome blank = recognize(support::blankImage());
        EXPECT_EQ(blank.calls, 1) << visual;
        EXPECT_EQ(blank.text, QString()) << visual;
        ASSERT_TRUE(blank.observations) << visual;
        EXPECT_TRUE(blank.observations->empty()) << visual;
    }
}

// The reason goes to whoever shows the failure, never to standard output.
TEST_F(OCRCaptureTest, NoLanguageCompletesOnceWithoutTextAndWithTheReason) {
    // A language code that no engine has, so recognition has to fail and give a reason.
    defaults().setString("xx-NOPE", "ocrLanguage");
    // Standard output is captured around the call to show that the reason is not printed there.
    testing::internal::CaptureStdout();
    const Outcome missing = recognize(support::drawText(QStringLiteral("HELLO")).image);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(missing.calls, 1);
    // A failure delivers neither text nor observations; only failure carries the reason.
    EXPECT_FALSE(missing.text);
    EXPECT_FALSE(missing.observations);
    EXPECT_EQ(printed, "");
    EXPECT_TRUE(missing.failure.contains(QStringLiteral("is not installed")))
        << missing.failure.toStdString();
    EXPECT_FALSE(missing.failure.endsWith(QStringLiteral(".."))) << "one full stop ends it";
}

TEST_F(OCRCaptureTest, TheEditorsRecognizerReadsImageFilesAndAnswersOnTheMainQueue) {
    // Each case file is written into a fresh temporary folder.
    support::TempDir folder;
    const QString picture = QString::fromStdString((folder / "words.png").string());
    ASSERT_TRUE(QImageWriter(picture).write(support::drawText(QStringLiteral("HELLO WORLD 2026")).image));
    // A colour page scanned at 600 dpi: past Qt's default limit on decoded
    // images, still to be read.
    const QString scan = QString::fromStdString((folder / "scan.png").string());
    ASSERT_TRUE(
        QImageWriter(scan).write(support::drawText(QStringLiteral("HELLO WORLD 2026"), {5000, 7100}).image));
    const QString blank = QString::fromStdString((folder / "blank.png").string());
    ASSERT_TRUE(QImageWriter(blank).write(support::blankImage()));
    // A file that is not an image, a file with no bytes, and a path never written must each end in
    // one completion without text.
    support::writeFile(folder / "broken.png", "not an image");
    support::writeFile(folder / "empty.png", "");
    // 200000 by 200000 pixels at four bytes a pixel is the figure given further down.
    support::writeFile(folder / "huge.png", support::pngClaimingSize(200000, 200000));
    const struct {
        QString path;
        std::optional<QString> expected;
    } cases[] = {
        {picture, QStringLiteral("HELLO WORLD 2026 ")},
        {scan, QStringLiteral("HELLO WORLD 2026 ")},
        {blank, QString()},
        {QString::fromStdString((folder / "broken.png").string()), std::nullopt},
        {QString::fromStdString((folder / "missing.png").string()), std::nullopt},
        {QString::fromStdString((folder / "empty.png").string()), std::nullopt},
        // Decoding would need 160 GB: refused before any memory is taken.
        {QString::fromStdString((folder / "huge.png").string()), std::nullopt},
    };
    // Unlike OCRCapture::recognizeText, this recognizer takes a file path and is expected to
    // answer on the main thread.
    const auto engines = scrivloom::installedRecognitionEngines();
    for (const auto& c : cases) {
        int calls = 0;
        bool onMainThread = false;
        std::optional<QString> text;
        std::optional<OCRCapture::Observations> words;
        engines.textRecognizer->recognizeText(
            c.path, [&](std::optional<QString> recognised,
                        std::optional<OCRCapture::Observations> observations, const QString&) {
                onMainThread = platform::Dispatch::main().isCurrent();
                text = std::move(recognised);
                words = std::move(observations);
                ++calls;
            });
        // The same wait-then-drain pattern as recognize, so a second completion would push calls
        // above 1.
        EXPECT_TRUE(platform::MainLoop::runUntil([&] { return calls > 0; }, 60));
        platform::MainLoop::runUntil([] { return false; }, 0);
        EXPECT_EQ(calls, 1) << c.path.toStdString();
        EXPECT_TRUE(onMainThread);
        EXPECT_EQ(text, c.expected) << c.path.toStdString();
        EXPECT_EQ(words.has_value(), c.expected.has_value())
            << "the words come with the text, for the review";
    }
}

}  // namespace
