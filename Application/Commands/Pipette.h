#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "Platform/Foundation/Process.h"

namespace scrivloom {

// Runs an external program for a command: the command's text goes to the
// program's standard input as UTF-8, its standard output comes back decoded.
// The only place where commands start other processes.
class Pipette {
public:
    // output: the whole standard output decoded as UTF-8 (nothing trimmed);
    // nothing when it is not valid UTF-8 or when nothing was run.
    // status: the exit code (or the number of the signal that ended the
    // program); nothing when nothing was run.
    using Completion = std::function<void(std::optional<QString> output, std::optional<std::int32_t> status)>;

    // Starts `launchPath` with `arguments` (nothing: no arguments) on the
    // global queue and returns at once. No shell is involved, so arguments
    // reach the program exactly as given. The environment, the working folder
    // and the standard error are the application's. The completion is called
    // exactly once, always on the main queue: with (nothing, nothing) when
    // `input` is nothing or not valid UTF-16 (no process is started), or when
    // the program cannot be started. A failing exit status is passed on as it
    // is; what counts as failure is the caller's decision.
    // A program that runs past `timeout`, writes more than a note may hold
    // (kLargestNote bytes, LargestNote.h: no more of it could become the
    // note, and a program that writes without end would otherwise fill the
    // application's memory), or is still running when the application quits
    // is ended with everything it started (its process group); the
    // completion then gets no output and the number of the signal that
    // ended it.
    static void run(const QString& launchPath, const std::optional<QStringList>& arguments,
                    const std::optional<QString>& input, Completion completion);
    static void run(const QString& launchPath, const std::optional<QStringList>& arguments,
                    const std::optional<QString>& input, std::optional<std::chrono::milliseconds> timeout,
                    Completion completion);

    // What a run of the user's shell command left: output and status as a
    // Completion gets them, and the start of what the command wrote to its
    // standard error (at most 64 KiB of it, decoded leniently: it is only
    // ever shown), also when the run was ended.
    struct ShellResult {
        std::optional<QString> output;
        std::optional<std::int32_t> status;
        QString errors;
        // How the run ended: Exited when the program ended by itself, else
        // why the runner ended it (its time limit, too much output, the
        // application quitting).
        platform::ProcessEnd end = platform::ProcessEnd::Exited;
        // The standard output byte for byte when it is not UTF-8 (output is
        // nothing then): another program's filter may answer with an image.
        QByteArray bytes;
    };
    using ShellCompletion = std::function<void(ShellResult result)>;

    // run() for a caller that tells the person how an ended run ended: the
    // completion gets the whole result (`errors` stays empty; the standard
    // error is the application's).
    static void run(const QString& launchPath, const std::optional<QStringList>& arguments,
                    const std::optional<QString>& input, ShellCompletion completion);

    // How a failure tells that the program wrote more than a note may hold
    // and was ended there: "wrote more than the 100 MB a note may hold".
    static QString wroteTooMuch();
    // The failure of the command titled `title` whose program was ended for
    // that: "The command “Smart Punctuation” was stopped: it wrote more than
    // the 100 MB a note may hold."
    static QString stoppedForItsOutput(const QString& title);

    // The same as run() with "/bin/bash" and the arguments "-c" and
    // `commandLine`: the user's own shell command, which may run for at most
    // the seconds under settings::shellCommandTimeout() (300 when it holds
    // no positive number). Its standard error is captured for the result.
    static void runShell(const QString& commandLine, const std::optional<QString>& input,
                         ShellCompletion completion);
    // The longest a shell command line may run, in seconds.
    static std::int64_t shellCommandSeconds();

    // run() for a text filter that another program declares: its standard
    // error is captured as runShell's is, so that a failure can be told in
    // one line and a flood of it reaches nobody, and at most `timeout` may pass.
    static void runFilter(const QString& launchPath, const QStringList& arguments, const QString& input,
                          std::chrono::milliseconds timeout, ShellCompletion completion);

    // Ends every run in progress. Called when the application quits.
    static void cancelAll();
};

}  // namespace scrivloom
