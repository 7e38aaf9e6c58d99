// Runs one text command once, in a fresh process, the way the application
// does when a user picks it: the note file is read and decoded as the editor
// reads it, the command's own run() transforms the text (prompts are answered
// with --answer), and the result is encoded as the note's UTF-8 and written to
// the output file. Nothing is repeated or warmed up, so the process's time is
// what the user waits for plus the start of a process, as it is for a system
// tool run on the same file.
//
// Usage: command_cold_run TITLE INPUT OUTPUT [--answer=TEXT]
//        command_cold_run --list
// Exit status: 0 when the command reported success, 1 when it reported
// failure (the output file is then empty), 2 for a usage or file error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "Application/Commands/RunRecords.h"
#include "Application/Editor/TextFile.h"
#include "Platform/Foundation/ConcurrentPerform.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Text/Locale.h"
#include "Platform/Text/Utf8Slices.h"
#include "bench/AnsweringShell.h"
#include "bench/CommandsByTitle.h"

namespace {

constexpr std::string_view kAnswerFlag = "--answer=";

int usage() {
    std::fputs(
        "usage: command_cold_run TITLE INPUT OUTPUT [--answer=TEXT]\n"
        "       command_cold_run --list\n",
        stderr);
    return 2;
}

int listTitles() {
    for (const QString& title : commandsbytitle::titles()) {
        std::printf("%s\n", title.toUtf8().constData());
    }
    return 0;
}

// Writes the result as the note's UTF-8, as the application saves a note (a
// slice at a time); the save's flush to disk is left out, as it is for the
// tool whose output is redirected to a file. A file that is already empty is
// not truncated again: the file system takes a truncation followed by a
// write as a file being replaced and flushes it when it is closed, which the
// tool writing to an emptied file does not pay either.
bool writeResult(const char* path, const std::optional<QString>& result) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || (status.st_size != 0 && ::ftruncate(fd, 0) != 0)) {
        return false;
    }
    const bool written = platform::writeUtf8(fd, result ? QStringView(*result) : QStringView());
    return ::close(fd) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--list") {
        return listTitles();
    }
    if (argc != 4 && argc != 5) {
        return usage();
    }
    QString answer;
    if (argc == 5) {
        const std::string_view flag(argv[4]);
        if (!flag.starts_with(kAnswerFlag)) {
            return usage();
        }
        answer = QString::fromUtf8(flag.substr(kAnswerFlag.size()));
    }
    // As the application does at launch: the note is read on helpers that
    // are already running.
    platform::Dispatch::prestartHelpers();
    platform::setCurrentLocale("en_US");
    platform::Dispatch::bindMainThread();
    answeringshell::AnsweringShell shell(answer);

    auto command = commandsbytitle::makeCommand(QString::fromUtf8(argv[1]));
    if (!command) {
        std::fprintf(stderr, "command_cold_run: no command is titled \"%s\" (see --list)\n", argv[1]);
        return 2;
    }
    scrivloom::TextFileRead read = scrivloom::readTextOnly(argv[2]);
    if (!read.text) {
        std::fprintf(stderr, "command_cold_run: %s: %s\n", argv[2], read.failure.c_str());
        return 2;
    }
    command->text = std::move(*read.text);
    command->shell = &shell;
    read = {};

    bool done = false;
    bool success = false;
    std::optional<QString> result;
    // Recorded as the application records a run: its counter, history entry
    // and busy indicator are part of what a run costs.
    scrivloom::Command& started = *command;
    scrivloom::RunRecords records;
    command->start([&](scrivloom::Command::BusyStart busy) { records.begin(started, busy, nullptr); },
                   [&](std::optional<QString> text, bool ok) {
                       result = std::move(text);
                       success = ok;
                       done = true;
                   });
    if (!platform::MainLoop::runUntil([&] { return done; }, 3600)) {
        std::fputs("command_cold_run: the command did not complete\n", stderr);
        return 2;
    }
    if (!writeResult(argv[3], result)) {
        std::fprintf(stderr, "command_cold_run: cannot write %s\n", argv[3]);
        return 2;
    }
    // The run counter reaches the settings file before the end, as when the
    // application quits.
    platform::UserDefaults::standard().flush();
    // The run is over once the result is written: the process ends here
    // without taking its many megabytes apart piece by piece, as no user
    // waits for that.
    std::fflush(nullptr);
    std::_Exit(success ? 0 : 1);
}
