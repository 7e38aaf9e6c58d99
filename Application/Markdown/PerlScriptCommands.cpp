/*
 * Runs the bundled perl programs on a command's text and turns their output into the command's
 * completion. runScript finds the resource and starts perl through Pipette with the text. The
 * callback sorts the failures out from the output, and only successful output reaches the
 * OutputStep that each subclass passes. ZSmartPunctuation decodes the numeric entities the program
 * writes, while ZQVTitleCase passes the output through as it is.
 */
#include "Application/Markdown/PerlScriptCommands.h"

#include "Application/Commands/Completing.h"
#include "Application/Commands/Pipette.h"
#include "Platform/AppKit/Bundle.h"

namespace scrivloom {

void PerlScriptCommand::runScript(const QString& resourceName, Completion completion, OutputStep step) {
    willRun();
    // A missing resource fails at once, before any process is started.
    const std::optional<QString> script =
        platform::Bundle::pathForResource(resourceName, QStringLiteral("pl"));
    if (!script) {
        complete(completion, std::nullopt, false);
        return;
    }
    // The callback holds its own completion and step, moved in, and the command's name, read now,
    // so it refers to none of runScript's locals.
    Pipette::run(QStringLiteral("/usr/bin/perl"), QStringList{*script}, text,
                 [completion = std::move(completion), step = std::move(step),
                  title = name()](Pipette::ShellResult result) {
                     // Too much output is checked before the status, so it fails with the message
                     // that names the command even when the status was 0.
                     if (result.end == platform::ProcessEnd::OutputTooLarge) {
                         complete(completion, Pipette::stoppedForItsOutput(title), false);
                         return;
                     }
                     // Any non-zero status fails with no text, whatever the program printed.
                     if (result.status != 0) {
                         complete(completion, std::nullopt, false);
                         return;
                     }
                     step(std::move(result.output), completion);
                 });
}

QString decodeTypographerEntities(const QString& text) {
    static const std::pair<const char*, char16_t> kEntities[] = {
        {"&#8220;", u'\u201C'}, {"&#8221;", u'\u201D'}, {"&#8216;", u'\u2018'}, {"&#8217;", u'\u2019'},
        {"&#8230;", u'\u2026'}, {"&#8211;", u'\u2013'}, {"&#8212;", u'\u2014'},
    };
    QString result = text;
    // Each entity is replaced throughout, in table order; "&#8220;Hi&#8221;" becomes Hi between
    // curly double quotes.
    for (const auto& [entity, character] : kEntities) {
        result.replace(QLatin1String(entity), QString(QChar(character)));
    }
    return result;
}

QString ZSmartPunctuation::name() const {
    return QStringLiteral("Smart Punctuation");
}

void ZSmartPunctuation::run(Completion completion) {
    runScript(QStringLiteral("Typographer"), std::move(completion),
              [](std::optional<QString> output, const Completion& done) {
                  // Output that was not UTF-8 arrives as nothing, and the command still succeeds,
                  // with no replacement text.
                  if (!output) {
                      complete(done, std::nullopt, true);
                      return;
                  }
                  complete(done, decodeTypographerEntities(*output), true);
              });
}

QString ZQVTitleCase::name() const {
    return QStringLiteral("Title Case (Halvik Manual of Style)");
}

void ZQVTitleCase::run(Completion completion) {
    runScript(QStringLiteral("TitleCase"), std::move(completion),
              [](std::optional<QString> output, const Completion& done) {
                  // The output, or nothing when it was not UTF-8, goes straight through as a
                  // success.
                  complete(done, std::move(output), true);
              });
}

}  // namespace scrivloom
