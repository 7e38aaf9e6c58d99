/*
 * Turns on line numbers and a custom link rule, opens the fixture's editor on a six-line note, and
 * sets the editor and statistics panel side by side in a splitter. Once the panel shows its
 * figures, it grabs the window as an image and saves it. It then counts pixels near the expected
 * colour in the gutter, the text viewport and the panel.
 */
#include <gtest/gtest.h>

#include <QSplitter>

#include "Application/Editor/LineNumbersRulerView.h"
#include "Application/Editor/NamedColors.h"
#include "tests/Application/Editor/EditorFixture.h"

namespace {

using editor_test::EditorTest;

// How many pixels of `image` within `area` are close to `colour`.
int pixelsNear(const QImage& image, const QRect& area, const QColor& colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Closeness is the sum of the red, green and blue differences, which must stay under
            // 60: a pixel off by 20 in each channel sums to 60 and is not counted.
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                    std::abs(pixel.blue() - colour.blue()) <
                60) {
                ++count;
            }
        }
    }
    return count;
}

// The editor as a person sees it: line numbers, a highlighted link and the
// statistics panel. The picture is written next to the test program
// ("editor-screenshot.png") for a look; the checks read its pixels.
TEST_F(EditorTest, ScreenshotShowsLineNumbersALinkAndTheStatistics) {
    platform::UserDefaults::standard().setBool(true, "showsLineNumbers");
    scrivloom::customLinkRules = {
        {QStringLiteral("PRJ-(\\d+)"), QStringLiteral("https://tracker.example/{{1}}")}};
    makeEditor(
        QStringLiteral("Meeting notes\n\nFollow up on PRJ-1042 with the team.\nDraft the summary.\n"
                       "A long line that wraps at the width of the editor so that the gutter shows one "
                       "number beside two rows of text.\nLast line"));
    QSplitter window;
    window.addWidget(editor.get());
    window.addWidget(panel.get());
    window.resize(900, 420);
    window.setSizes({620, 280});
    advance(1.0);
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return !panel->wordsTextField->text().isEmpty(); }));
    placeCaret(20);
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return panel->statusTextField->text() == "Line: 3:6"; }))
        << panel->statusTextField->text().toStdString();

    const QImage shot = window.grab().toImage();
    EXPECT_TRUE(shot.save(QStringLiteral("editor-screenshot.png")));

    scrivloom::LineNumbersRulerView& ruler = *editor->lineNumberRulerView();
    ASSERT_FALSE(ruler.isHidden());
    const QRect gutter(ruler.mapTo(&window, QPoint(0, 0)), ruler.size());
    EXPECT_GT(pixelsNear(shot, gutter, ruler.textColor), 20) << "numbers are drawn in the gutter";
    // One label per line of the note, six in all, since the wrapping line gets one number for its
    // two rows.
    EXPECT_EQ(ruler.visibleLabels().size(), 6u);

    const QRect text(editor->textView()->viewport()->mapTo(&window, QPoint(0, 0)),
                     editor->textView()->viewport()->size());
    EXPECT_GT(pixelsNear(shot, text, *scrivloom::namedColor(QStringLiteral("WikiLink"))), 20)
        << "the link is drawn in the link colour";

    const QRect figures(panel->mapTo(&window, QPoint(0, 0)), panel->size());
    EXPECT_GT(pixelsNear(shot, figures, panel->palette().color(QPalette::WindowText)), 50);
    EXPECT_EQ(panel->linesTextField->text(), QStringLiteral("6"));
    window.hide();
    // The splitter is a local that deletes its children when it goes, while the fixture's
    // unique_ptrs also own both widgets; unparenting them first leaves each with one owner.
    editor->setParent(nullptr);
    panel->setParent(nullptr);
}

}  // namespace
