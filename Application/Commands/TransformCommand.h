#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "Application/Commands/Command.h"

namespace scrivloom {

// A pure transformation of a command's text: the result, or nothing when the
// text cannot be transformed. It reads only its argument (and, at most, the
// user's settings), so it may run on any thread and tests call it directly.
using Transform = std::function<std::optional<QString>(const QString& text)>;

// Where a transformation runs.
enum class TransformPlace {
    // On the calling (main) thread, completing before run() returns, for a
    // text shorter than TransformCommand::kAtOnceLength; a longer one runs as
    // InBackground does.
    AtOnce,
    // On a global queue, completing later on the main queue: work that can
    // take seconds on a large text keeps the window responsive.
    InBackground,
};

// The one command class of every command that is nothing but a Transform.
// The action table makes one per run with the command's stored title, so
// adding such a command is one row and its function. Main thread only.
class TransformCommand final : public Command {
public:
    // The length, in UTF-16 units, from which a text is transformed on a
    // worker whatever the place: even a linear pass over a long note holds
    // the window longer than a frame, and a sort holds it for a second.
    static constexpr qsizetype kAtOnceLength = qsizetype(1) << 16;

    TransformCommand(QString title, Transform transform, TransformPlace place = TransformPlace::AtOnce);

    // The title given at construction; stored data (history, run counter).
    QString name() const override;
    // willRun(), then exactly one completion with the transformation's
    // result and success when there is one; no text and failure otherwise.
    void run(Completion completion) override;

private:
    QString title_;
    Transform transform_;
    TransformPlace place_;
};

}  // namespace scrivloom
