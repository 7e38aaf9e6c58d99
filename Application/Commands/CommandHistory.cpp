#include "Application/Commands/CommandHistory.h"

#include <QDateTime>

namespace scrivloom {

namespace {

const QString kFirstEntryName = QStringLiteral("The Beginning");

std::uint64_t nextEntryID() {
    static std::uint64_t lastID = 0;
    return ++lastID;
}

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

std::vector<Command::RevertInfo>& commandHistory() {
    static std::vector<Command::RevertInfo> history;
    return history;
}

void recordFirstHistoryEntry(const QString& text) {
    auto& history = commandHistory();
    if (history.empty()) {
        history.push_back({kFirstEntryName, nextEntryDate(), text, true, nextEntryID()});
    }
}

std::uint64_t appendHistoryPlaceholder(const QString& name) {
    const std::uint64_t entryID = nextEntryID();
    commandHistory().push_back({name, nextEntryDate(), std::nullopt, false, entryID});
    trimCommandHistory();
    return entryID;
}

void recordNoteChange(const QString& name, const QString& before, const QString& after) {
    recordFirstHistoryEntry(before);
    commandHistory().push_back({name, nextEntryDate(), after, true, nextEntryID()});
    trimCommandHistory();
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

}  // namespace scrivloom
