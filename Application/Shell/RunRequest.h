#pragma once

#include <QString>
#include <optional>
#include <string>

#include "Application/Commands/CommandItem.h"

namespace scrivloom {

// Where the result of a run goes.
enum class ResultPlace {
    // Into the note, the way the person applies results
    // (settings::defaultAction()); a failure is told on the note's window.
    Note,
    // Onto the general pasteboard, the application's window left where it
    // is: the person asked in that window (the clipboard transform of the
    // Edit menu) and works on in it.
    Pasteboard,
    // Onto the general pasteboard, after which the application steps aside
    // (its windows minimised), handing the person back to the program the
    // text came from.
    PasteboardSteppingAside,
};

// One request to perform an action and the run it may start: what a key, a
// menu item, a palette pick or another program's request asks for. A value
// that travels with the action to the run it starts, so that the text it
// brings and the place of its result belong to that run alone: a request
// that is refused or starts no run leaves nothing behind for the next one.
struct RunRequest {
    // The action ("Uppercase:").
    std::string selector;
    // The name of the palette entry picked: the script or the other
    // program's filter that an action run by name (`runScriptTuple:`,
    // `RunThirdPartyService:`) means; empty for a key or a menu item.
    QString name;
    // The text to run on; nothing: the front editor's non-empty selection,
    // else its whole note.
    std::optional<QString> input;
    ResultPlace result = ResultPlace::Note;

    // A key, a menu item or a palette pick in the application's window, on
    // the note.
    static RunRequest forNote(std::string selector, QString name = {});
    // The pick `item` for `text` from outside: the result goes onto the
    // pasteboard, and with `stepAside` the application steps aside after.
    static RunRequest forOutsideText(const CommandItem& item, QString text, bool stepAside);

    // Its result goes onto the pasteboard, not into the note: the note
    // neither gives its input nor takes its output.
    bool isOutside() const { return result != ResultPlace::Note; }
};

// What became of a request, for whoever made it.
enum class RunOutcome {
    // No action has the request's selector.
    NoAction,
    // The action is refused now (a run under way, the note held, a program
    // missing); the reason, when there is one, was shown.
    Refused,
    // The action did its work without starting a run: one of the
    // application's own actions, or one whose subject is gone (a script
    // deleted since the palette listed it).
    NoRun,
    // A run started on the request's text; its result goes where the
    // request says.
    RunStarted,
};

}  // namespace scrivloom
