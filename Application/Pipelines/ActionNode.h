#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

#include "Application/Commands/CommandItem.h"

class QPainter;

namespace scrivloom {

// One node of a pipeline: a palette entry whose command takes the joined
// outputs of the node's inputs. Nodes are owned by their canvas and refer to
// one another by uuid only, so a cycle of links owns nothing. Two nodes are
// the same node when their uuids are equal.
class ActionNode {
public:
    // How the outputs of several inputs are joined; the raw value is the
    // separator ("" for Concat).
    enum class TextMergeType { Concat, NewLine, Tab, Comma };
    static QString rawValue(TextMergeType type);
    // Exactly "", "\n", "\t" and ","; nothing for anything else.
    static std::optional<TextMergeType> mergeTypeFromRawValue(const QString& rawValue);

    // A parameter a node's command could take (carried, not yet used).
    struct ActionParam {
        enum class InputType { SomeString, SomeInt, SomeBool, SomeFloat };
        QString name;
        InputType inputType = InputType::SomeString;
    };

    static constexpr double kDefaultWidth = 150;
    static constexpr double kDefaultHeight = 100;

    ActionNode(CommandItem commandItem, QPointF center);
    virtual ~ActionNode();

    QUuid uuid = QUuid::createUuid();
    CommandItem commandItem;
    QPointF center;
    double width = kDefaultWidth;
    double height = kDefaultHeight;
    bool isSelected = false;
    bool isLinkCandidate = false;
    // The uuids of the nodes linked into and out of this one, in link order.
    std::vector<QUuid> inputs;
    std::vector<QUuid> outputs;
    TextMergeType textMergeType = TextMergeType::Concat;
    std::vector<ActionParam> params;

    // The width-by-height rectangle centred on `center`.
    QRectF rect() const;
    // True for the node that stands for the pipeline's input text.
    virtual bool isStart() const;
    // A rounded box inset 5 from rect(), with the command's name centred in
    // it: the selected look while selected or a link candidate.
    virtual void draw(QPainter& painter) const;

    bool operator==(const ActionNode& other) const { return uuid == other.uuid; }

protected:
    struct Look {
        QString fill;
        QString stroke;
        bool selected;
    };
    void drawWithLook(QPainter& painter, const Look& look) const;
};

// The node every pipeline starts from: the input text. It can be linked
// from, never to, and never shows the selected look.
class StartActionNode : public ActionNode {
public:
    explicit StartActionNode(QPointF center);

    // "Text Input", run by "noop", with the identity "text-input".
    static CommandItem textInputItem();

    bool isStart() const override;
    void draw(QPainter& painter) const override;
};

}  // namespace scrivloom
