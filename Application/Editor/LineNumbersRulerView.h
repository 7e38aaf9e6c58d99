#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <vector>

namespace scrivloom {

class NoteTextView;

// The line-number gutter at the left of the note: the number of every
// logical line (one that ends at a line break, not at a soft wrap) in view,
// right-aligned beside a one-pixel divider and centred on the line's first
// row. The empty line after a final line break is numbered only while the
// cursor is on it, and an empty note has no numbers. Its width fits the
// largest number shown. When the text view draws part of itself anew, the
// gutter draws only the numbers that changed or moved: a key that leaves
// them where they were costs it nothing. Main thread only.
class LineNumbersRulerView : public QWidget {
    Q_OBJECT
public:
    // Made for `client`, inside its left margin; shown or hidden with
    // setVisible, which also gives the margin back.
    explicit LineNumbersRulerView(NoteTextView* client);

    QFont font;
    QColor textColor;
    QColor backgroundColor;

    // Takes the colours of the appearance in force, or, while `inverted`, of
    // the other of light and dark, as the editor does during a preview.
    void applyAppearance(bool inverted);

    // The numbered lines of the client's text; while a text is loading into
    // it, the lines of the whole text.
    int lineCount() const;
    // The lines that get a number: lineCount(), and one more while the
    // cursor is on the empty line after a final line break.
    int numberedLines() const;
    // max(10, ceil(width of "0" × digits + 8)), with digits the number of
    // decimal digits of numberedLines() (1 for no lines).
    int ruleThickness() const;

    // A number as it is drawn.
    struct Label {
        int number = 0;
        QRectF rect;
    };
    // The numbers of the lines in view, top to bottom, with the rectangles
    // they are drawn in (this widget's coordinates).
    std::vector<Label> visibleLabels() const;

    void setVisible(bool visible) override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Follows the client's size.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Follows the edits of the document the client shows.
    void watchDocument();
    // Follows the document the client shows now, the numbers that changed
    // drawn anew.
    void followNewDocument();
    void updateThickness();
    void place();
    bool numbersTheEmptyLastLine() const;
    // Draws anew the rows of the numbers that changed or moved since they
    // were last drawn, and no others.
    void repaintChangedLabels();

    QPointer<NoteTextView> client_;
    int thickness_ = 10;
    // The note's block count when the thickness was last measured.
    int measuredBlocks_ = 0;
    bool measurePending_ = false;
    // Whether numbersTheEmptyLastLine() held at the cursor's last move.
    bool emptyLastLineNumbered_ = false;
    // The note's document is being swapped (Note::aboutToReplaceDocument).
    bool noteSwapping_ = false;
    QMetaObject::Connection documentChanges_;
    // The numbers on the screen as last drawn or followed.
    std::vector<Label> shown_;
};

}  // namespace scrivloom
