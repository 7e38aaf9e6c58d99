/*
 * Gives pipeline nodes their merge separators and their drawn appearance. rawValue maps each
 * TextMergeType to its separator, and mergeTypeFromRawValue maps back by trying every type in
 * turn. draw picks a Look from the node's flags and hands it to drawWithLook, which paints the
 * rounded box and then the command's name. StartActionNode reuses that painting with its own fill.
 */
#include "Application/Pipelines/ActionNode.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include "Application/Editor/NamedColors.h"
#include "Application/Editor/Styles.h"
#include "Damask/StringStyle.h"
#include "Platform/Text/AttributedTextLayout.h"

namespace scrivloom {

namespace {

// These are canvas units: the outline sits 5 inside rect() and the title 11 inside, so a default
// 150 by 100 node has a title box of 128 by 78.
constexpr double kOutlineInset = 5;
constexpr double kCornerRadius = 24;
constexpr double kTitleInset = 11;

// The palette's active group is always used, so a node looks the same whether or not its window is
// active.
QColor paletteColor(QPalette::ColorRole role) {
    return QApplication::palette().color(QPalette::Active, role);
}

}  // namespace

QString ActionNode::rawValue(TextMergeType type) {
    switch (type) {
        case TextMergeType::Concat:
            return QString();
        case TextMergeType::NewLine:
            return QStringLiteral("\n");
        case TextMergeType::Tab:
            return QStringLiteral("\t");
        case TextMergeType::Comma:
            return QStringLiteral(",");
    }
    // Reached only for a value outside the four enumerators, such as one cast from an integer; it
    // gives the Concat separator.
    return QString();
}

std::optional<ActionNode::TextMergeType> ActionNode::mergeTypeFromRawValue(const QString& rawValue) {
    // The four separators differ, so at most one type matches; "\t" gives Tab and ";" gives
    // nothing.
    for (const TextMergeType type :
         {TextMergeType::Concat, TextMergeType::NewLine, TextMergeType::Tab, TextMergeType::Comma}) {
        if (ActionNode::rawValue(type) == rawValue) {
            return type;
        }
    }
    return std::nullopt;
}

// Each new node gets a fresh uuid from its member initialiser, so two nodes made from the same
// item are still different nodes.
ActionNode::ActionNode(CommandItem item, QPointF at) : commandItem(std::move(item)), center(at) {}

ActionNode::~ActionNode() = default;

QRectF ActionNode::rect() const {
    // A centre of (200, 100) with the default size gives the rectangle from (125, 50) to (275,
    // 150).
    return QRectF(center.x() - width / 2, center.y() - height / 2, width, height);
}

bool ActionNode::isStart() const {
    return false;
}

void ActionNode::draw(QPainter& painter) const {
    if (isSelected || isLinkCandidate) {
        // The empty fill name makes drawWithLook use the palette's highlight colour.
        drawWithLook(painter, {QString(), QStringLiteral("NodeStrokeSelected"), true});
    } else {
        drawWithLook(painter, {QStringLiteral("NodeBG"), QStringLiteral("NodeStroke"), false});
    }
}

void ActionNode::drawWithLook(QPainter& painter, const Look& look) const {
    // The save and restore bracket the box, so the brush, pen and render hints go back to the
    // caller's before the title is drawn.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outline = rect().adjusted(kOutlineInset, kOutlineInset, -kOutlineInset, -kOutlineInset);
    // The selected look fills with the selection colour of the system.
    const QColor fill = look.fill.isEmpty() ? paletteColor(QPalette::Highlight)
                                            : namedColor(look.fill).value_or(paletteColor(QPalette::Base));
    // A fill colour name that is not found falls back to Base, and a stroke name that is not found
    // falls back to Mid.
    painter.setBrush(fill);
    QPen pen(namedColor(look.stroke).value_or(paletteColor(QPalette::Mid)));
    pen.setWidthF(1);
    painter.setPen(pen);
    painter.drawRoundedRect(outline, kCornerRadius, kCornerRadius);
    painter.restore();

    using damask::StringStyle;
    // The title colour matches the fill: highlighted text on the selection colour, window text
    // otherwise.
    const QColor titleColor = paletteColor(look.selected ? QPalette::HighlightedText : QPalette::WindowText);
    const StringStyle style{StringStyle::Part::font(Styles::shared().nodeTitleFont()),
                            StringStyle::Part::color(titleColor),
                            StringStyle::Part::alignment(platform::TextAlignment::center)};
    // The name is laid out centred within rect(), inset by 11 on every side.
    platform::drawAttributedString(painter, style.makeAttributedString(commandItem.name),
                                   rect().adjusted(kTitleInset, kTitleInset, -kTitleInset, -kTitleInset));
}

StartActionNode::StartActionNode(QPointF at) : ActionNode(textInputItem(), at) {}

CommandItem StartActionNode::textInputItem() {
    return {QStringLiteral("Text Input"), "noop", 0, std::nullopt, QStringLiteral("text-input")};
}

bool StartActionNode::isStart() const {
    return true;
}

void StartActionNode::draw(QPainter& painter) const {
    // Overrides draw without reading isSelected or isLinkCandidate, so the start node's fill never
    // changes.
    drawWithLook(painter, {QStringLiteral("NodeStartBG"), QStringLiteral("NodeStroke"), false});
}

}  // namespace scrivloom
