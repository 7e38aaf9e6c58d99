#pragma once

#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace scrivloom {

// The paragraph-rearranging table that the main window lays over the editor:
// one row per paragraph, which the user drags into a new order.
class ParagraphRearranging {
public:
    virtual ~ParagraphRearranging() = default;
    // The table's view; owned by the rearranging object until it is shown.
    virtual QWidget* view() = 0;
    // The paragraphs, each with its own line ending, in the order shown.
    virtual void setParagraphs(const QStringList& paragraphs) = 0;
    virtual QStringList paragraphs() const = 0;
    virtual void reloadData() = 0;
};

// Where the main window gets the views it shows on demand. Both are empty
// until the parts that build these views install them; a window asked for a
// view nobody installed does nothing.
struct WindowViewFactories {
    std::function<std::unique_ptr<ParagraphRearranging>()> makeReorderTextViewController;
    // The command history list shown in the history popover.
    std::function<QWidget*()> makeHistoryViewController;
};

// The note split into paragraphs: each ends after its paragraph break, which
// it keeps ("\n", "\r\n", "\r", U+2029 or U+0085; a line separator U+2028
// does not end a paragraph); a last paragraph without a break ends the text.
QStringList splitParagraphs(const QString& text);

}  // namespace scrivloom
