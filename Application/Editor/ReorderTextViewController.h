#pragma once

#include <QStringList>
#include <QWidget>
#include <optional>

#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/Text/AttributedString.h"

class QListView;

namespace scrivloom {

class ReorderTableModel;

// The paragraph-rearranging table laid over the editor: one row per
// paragraph of the note, dragged into a new order. Nothing reaches the note
// until the window writes paragraphs() back. Main thread only.
class ReorderTextViewController : public QWidget {
    Q_OBJECT

public:
    // The drag's data type: a row number, meaningful only to the table that
    // started the drag, so a drop from another program is never taken as a row.
    static const QString kRowMimeType;

    explicit ReorderTextViewController(QWidget* parent = nullptr);
    ~ReorderTextViewController() override;

    QListView* tableView() const { return tableView_; }

    // The paragraphs, each with its own line ending (the last one of a note
    // that does not end with a line break has none).
    void setParagraphs(const QStringList& paragraphs);
    // The paragraphs in their current order. Every one but the last ends with
    // a line break, and the last ends as the note's last paragraph did, so
    // joining them never runs two paragraphs into one line.
    const QStringList& paragraphs() const { return paragraphs_; }
    void reloadData();

    // What the cell of `row` (0 ≤ row < paragraphs().size()) shows: the
    // paragraph without its line endings, highlighted as the editor
    // highlights the note (the body style, then the custom links), in the
    // colours of the table's appearance.
    platform::AttributedString cellText(int row) const;

    // The row a drag started from; kept after the drop.
    std::optional<int> draggedRowStartIndex;

    // A drag of `row` starts.
    void pasteboardWriterForRow(int row);
    // The dragged row dropped into the gap before row `to` (the number of
    // rows: after the last). False, changing nothing, without a drag of a
    // row that the list has.
    bool acceptDrop(int to);

protected:
    // The table is kept between rearrangings; each showing takes the other
    // appearance than the application has then.
    void showEvent(QShowEvent* event) override;

private:
    // The other appearance than the window's sets the table apart from the
    // note it covers while the paragraphs are moved.
    void takeTheOtherAppearance();

    // The line break the note uses, given to a paragraph that had none when
    // it moves above another one.
    QString lineBreak() const;

    // Rows laid out per turn of the event loop, each about a tenth of a
    // millisecond for a wrapped paragraph of a line.
    static constexpr int kRowsPerBatch = 100;

    QListView* tableView_ = nullptr;
    ReorderTableModel* model_ = nullptr;
    platform::ApplicationControl::Appearance appearance_ = platform::ApplicationControl::Appearance::Light;
    QStringList paragraphs_;
    bool lastEndsWithBreak_ = false;
};

}  // namespace scrivloom
