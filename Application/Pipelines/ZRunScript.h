#pragma once

#include <cstdint>
#include <filesystem>

#include "Application/Commands/Command.h"
#include "Application/Pipelines/ScriptManager.h"

namespace scrivloom {

// Runs one of the user's scripts over the text (see transformWithScript for
// what a script may define and when a run fails). The script works on a
// global queue, so an endless loop keeps neither the window nor the note
// busy: it is stopped after the seconds in settings::scriptTimeLimit() (10 when the
// setting holds no positive number), once it has grown the process's memory
// by a quarter of what the process can get, or when the application quits,
// and the run fails. A failed run completes with a message for the user
// instead of a text; the note is never replaced by it. cancel() stops a run
// under way, which then completes with no text and false. The completion
// comes on the main queue.
class ZRunScript : public Command {
public:
    explicit ZRunScript(const ScriptManager::JSScript& script);

    // The script's name (ScriptManager::JSScript::name).
    QString scriptName;
    // The script file.
    std::filesystem::path scriptURL;

    // The largest script file that is run. A script is a program a person
    // writes, kilobytes long; one that carries a large table or a bundled
    // library stays within a few megabytes, and this leaves room for that
    // several times over. A file beyond it is data, not a program, and
    // reading it would cost the application several times its size (its
    // text, that text as UTF-16 and the request to the runner) before the
    // runner's limits could see any of it.
    static constexpr std::uint64_t kLargestScriptFile = 16ULL * 1024 * 1024;

    // "Run Script: " and the script's name; the run counter follows the
    // file name, so a renamed script starts a new count.
    QString name() const override;
    // Reads the script file afresh, so an edit counts from the next run; a
    // file that cannot be read, is not text, or is larger than
    // kLargestScriptFile (said so, and never read) fails the run.
    void run(Completion completion) override;

    // Stops every script run in progress. Called when the application quits.
    static void cancelAll();
};

}  // namespace scrivloom
