#include "Application/Commands/Command.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "Application/Commands/CommandHistory.h"
#include "Application/Commands/GlobalSpinner.h"
#include "Application/Commands/RunEnding.h"
#include "Application/Commands/Settings.h"
#include "Application/Commands/ShellServices.h"

namespace scrivloom {

namespace {
const QString kFirstEntryName = QStringLiteral("The Beginning");

std::uint64_t nextEntryID() {
    static std::uint64_t lastID = 0;
    return ++lastID;
}
}  // namespace

std::vector<Command::RevertInfo>& commandHistory() {
    static std::vector<Command::RevertInfo> history;
    return history;
}

namespace {

// The date of a new entry: now, but later than the entry before it. The clock
// counts whole milliseconds, so "The Beginning" and the first run, recorded
// one right after the other, shared a date, and the list (newest first,
// equal dates in the order recorded) showed "The Beginning" on top.
QDateTime nextEntryDate() {
    const QDateTime now = QDateTime::currentDateTime();
    const auto& history = commandHistory();
    if (!history.empty() && now <= history.back().date) {
        return history.back().date.addMSecs(1);
    }
    return now;
}

}  // namespace

Command::~Command() = default;

bool Command::cancel() {
    return stoppableRun_ && stoppableRun_->stop();
}

std::shared_ptr<RunEnding> Command::stoppableRun(Completion completion) {
    stoppableRun_ = std::make_shared<RunEnding>(std::move(completion));
    return stoppableRun_;
}

QString Command::name() const {
    // Every title is stored data (history, run counters); a class without one
    // is a programming error that must not reach users.
    std::fputs("Command::name() called on a command class that has no title\n", stderr);
    std::abort();
}

IntegerSetting Command::runCounter() const {
    return settings::commandRunCount(thirdPartyServiceName.value_or(name()).toStdString());
}

void Command::incrementRunCount() {
    const IntegerSetting counter = runCounter();
    const std::int64_t count = counter.get();
    // A counter that reached the largest value stays there rather than
    // wrapping round to a negative count.
    const std::int64_t next = count == std::numeric_limits<std::int64_t>::max() ? count : count + 1;
    // Counted on the path a user waits on: the file is written off it.
    counter.setSavingLater(next);
}

int Command::runCount() const {
    const std::int64_t count = runCounter().get();
    if (count > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (count < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(count);
}

void Command::run(Completion) {
    willRun();
}

void Command::runIdentity(Completion completion) {
    willRun();
    if (completion) {
        completion(text, true);
    }
}

void recordFirstHistoryEntry(const QString& text) {
    auto& history = commandHistory();
    if (history.empty()) {
        history.push_back({kFirstEntryName, nextEntryDate(), text, true, nextEntryID()});
    }
}

void trimCommandHistory() {
    auto& history = commandHistory();
    const auto bytes = [](const Command::RevertInfo& entry) {
        return entry.text ? std::size_t(entry.text->size()) * sizeof(char16_t) : std::size_t{0};
    };
    const auto first =
        history.begin() + (!history.empty() && history.front().name == kFirstEntryName ? 1 : 0);
    // "The Beginning" is kept whatever it holds, so its text counts against
    // no limit: with a long note it would take the room of the runs after it.
    std::size_t textBytes = 0;
    for (auto entry = first; entry != history.end(); ++entry) {
        textBytes += bytes(*entry);
    }
    auto last = first;
    std::size_t kept = std::size_t(history.end() - first);
    // The newest entry stays whatever it holds: it is the run under way or
    // the one that just ended, and a note longer than the limit would
    // otherwise leave no entry for any run at all.
    while (kept > 1 && (kept > kMaxHistoryEntries || textBytes > kMaxHistoryTextBytes)) {
        textBytes -= bytes(*last);
        --kept;
        ++last;
    }
    history.erase(first, last);
}

void Command::willRun() {
    // The first entry keeps the input as it was before any command changed it.
    recordFirstHistoryEntry(text);
    // The title, not the Service name: the history shows what the user chose.
    placeholderEntryID = nextEntryID();
    commandHistory().push_back({name(), nextEntryDate(), std::nullopt, false, *placeholderEntryID});
    trimCommandHistory();
    incrementRunCount();
    GlobalSpinner::start(startSpinnerImmediately);
    if (auto* shell = ShellServices::current()) {
        if (auto* editor = shell->currentTextEditorViewController()) {
            editor->setEditable(false);
        }
    }
}

}  // namespace scrivloom
