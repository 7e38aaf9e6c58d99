#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>

#include "Application/Editor/NoteSnapshot.h"
#include "Application/Transforms/TextStatistics.h"

namespace scrivloom {

// The statistics panel beside the editor: characters, characters other than
// white space, words, sentences, lines, reading time and speaking time of
// the text it is given, and a status line that the editor fills with the
// caret's place. It measures on a global queue, reading the text a part at a
// time as the snapshot holds it (a long note is never joined into one
// string), and shows the figures on the main thread; a measurement that a
// later one or a change of the text overtook is stopped (not begun, when it
// had not begun yet) and its figures dropped, so the figures never go back
// to an older text. The figures have
// room for nine digits from the start, so the panel does not widen (and
// the note beside it wrap anew) when they arrive; the status line, which
// changes with every key, has its room fixed as well, so that showing it
// lays out nothing of the panel. Main thread only, except for the measuring
// itself.
class NoteInfoViewController : public QWidget {
    Q_OBJECT
public:
    explicit NoteInfoViewController(QWidget* parent = nullptr);
    ~NoteInfoViewController() override;

    QLabel* charactersTextField = nullptr;
    QLabel* nonWhiteSpaceharactersTextField = nullptr;
    QLabel* wordsTextField = nullptr;
    QLabel* sentencesTextField = nullptr;
    QLabel* linesTextField = nullptr;
    QLabel* averageTextField = nullptr;
    QLabel* aloudTextField = nullptr;
    QLabel* statusTextField = nullptr;

    // The text the next refresh measures; nothing empties the figures.
    std::optional<NoteSnapshot> text;

    // Empties the seven figures (not the status line).
    void clearFigures();
    // Measures `text` in the background and shows the figures when done.
    void refresh();
    // The text measured has changed: the measurement on its way is stopped
    // and its figures are not shown; the ones on show stay until the next
    // refresh.
    void abandonMeasurement();
    // Shows the figures of `statistics` at once.
    void showStatistics(const TextStatistics& statistics);
    // Figures are shown (they are empty until the first measurement ends).
    bool hasFigures() const;

    // Opens the page where people can support the application's maker.
    void coffee();
    static const char* const kSupportPage;

signals:
    // The figures of a measurement have just been shown.
    void figuresShown();

private:
    // Lives as long as the panel: a measurement that finds it gone does not
    // measure.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // The latest measurement asked for, read by the measurements on their
    // way.
    std::shared_ptr<std::atomic<unsigned long long>> generation_ =
        std::make_shared<std::atomic<unsigned long long>>(0);
};

}  // namespace scrivloom
