#pragma once

#include <QString>

#include "Application/Commands/Command.h"

namespace scrivloom {

enum class LinePlace { After, Before };

// `clipboard` after or before every line of `text`. Every newline character
// ends a line, so "\r\n" ends one line and an empty one; the lines are joined
// by line feeds without a final one. An empty text gives the clipboard alone.
QString pastingAroundLines(const QString& text, const QString& clipboard, LinePlace place);

// The clipboard around every line, as a run of its own: it has its history
// entry and can be repeated like any other command. The clipboard is taken
// when the action starts.
class ZPasteAroundLines : public Command {
public:
    ZPasteAroundLines(QString clipboard, LinePlace place);
    QString name() const override;
    void run(Completion completion) override;

private:
    QString clipboard_;
    LinePlace place_;
};

}  // namespace scrivloom
