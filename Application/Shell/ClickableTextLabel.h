#pragma once

#include <QLabel>

namespace scrivloom {

// A text label that can act as a link: while clickable it shows the link
// colour, underlines itself and shows the pointing hand under the mouse, and
// a click (a release over it) is reported to clickableLabelWasClicked.
class ClickableTextLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClickableTextLabel(QWidget* parent = nullptr);

    bool clickable() const { return clickable_; }
    void setClickable(bool clickable);
    // The alignment the label restyles itself with; 0 (none given) lays the
    // text out right-aligned.
    Qt::Alignment textAlignment;

    // Rebuilds the label's look: link colour and an underline while hovered
    // and clickable, the link colour alone while clickable, else the label colour.
    void setStyle(bool hovered);
    bool isHovered() const { return hovered_; }

signals:
    void clickableLabelWasClicked(ClickableTextLabel* label);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool clickable_ = false;
    bool hovered_ = false;
};

}  // namespace scrivloom
