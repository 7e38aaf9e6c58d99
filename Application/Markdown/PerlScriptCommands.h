#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "Application/Commands/Command.h"

namespace scrivloom {

// A command whose work is done by one of the application's perl programs
// ("Typographer", "TitleCase"), run with "/usr/bin/perl" on the command's text.
class PerlScriptCommand : public Command {
public:
    // Turns the program's output (nothing when it was not UTF-8) into the completion call.
    using OutputStep = std::function<void(std::optional<QString> output, const Completion& completion)>;

    // willRun(), then the resource `resourceName`.pl through the process runner.
    // A missing resource, a program that cannot start or one that ends with a
    // status other than 0 completes with failure and no text: the text is
    // never replaced by what a failed program printed; one that writes more
    // than a note may hold fails and says so (Pipette::stoppedForItsOutput).
    // Otherwise `step` gets the output.
    void runScript(const QString& resourceName, Completion completion, OutputStep step);
};

// The seven numeric entities "Typographer" writes, made characters again:
// curly double and single quotes, the ellipsis, the en and em dashes. No
// other entity is touched.
QString decodeTypographerEntities(const QString& text);

// Typographic quotes, dashes and ellipses.
class ZSmartPunctuation : public PerlScriptCommand {
public:
    QString name() const override;
    void run(Completion completion) override;
};

// Title case by the rules in the header of "TitleCase".
class ZQVTitleCase : public PerlScriptCommand {
public:
    QString name() const override;
    void run(Completion completion) override;
};

}  // namespace scrivloom
