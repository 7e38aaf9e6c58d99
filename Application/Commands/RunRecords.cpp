#include "Application/Commands/RunRecords.h"

#include <algorithm>
#include <limits>

#include "Application/Commands/CommandHistory.h"
#include "Application/Commands/FrontEditor.h"
#include "Application/Commands/GlobalSpinner.h"
#include "Application/Commands/Settings.h"

namespace scrivloom {

namespace {

IntegerSetting runCounterOf(const Command& command) {
    return settings::commandRunCount(command.thirdPartyServiceName.value_or(command.name()).toStdString());
}

void countRun(const Command& command) {
    const IntegerSetting counter = runCounterOf(command);
    const std::int64_t count = counter.get();
    // A counter that reached the largest value stays there rather than
    // wrapping round to a negative count.
    const std::int64_t next = count == std::numeric_limits<std::int64_t>::max() ? count : count + 1;
    // Counted on the path a user waits on: the file is written off it.
    counter.setSavingLater(next);
}

}  // namespace

void RunRecords::begin(const Command& command, Command::BusyStart busy, FrontEditor* editor) {
    if (begun_) {
        return;
    }
    begun_ = true;
    if (scope_ == Scope::WholeRun) {
        // The first entry keeps the input as it was before any command changed it.
        recordFirstHistoryEntry(command.text);
        // The title, not the Service name: the history shows what the user chose.
        entryID_ = appendHistoryPlaceholder(command.name());
    }
    countRun(command);
    GlobalSpinner::start(busy == Command::BusyStart::AtOnce);
    if (scope_ == Scope::WholeRun && editor != nullptr) {
        editor->setEditable(false);
    }
}

void RunRecords::end(FrontEditor* editor) {
    if (!begun_ || ended_) {
        return;
    }
    ended_ = true;
    GlobalSpinner::stop();
    if (editor != nullptr) {
        editor->setEditable(true);
    }
}

void RunRecords::recordResult(const std::optional<QString>& text, bool success) const {
    if (!entryID_) {
        return;
    }
    auto& history = commandHistory();
    const auto entry = std::find_if(history.begin(), history.end(), [this](const Command::RevertInfo& info) {
        return info.entryID == *entryID_;
    });
    if (entry != history.end()) {
        entry->text = text;
        entry->success = success;
        trimCommandHistory();
    }
}

int RunRecords::runCount(const Command& command) {
    const std::int64_t count = runCounterOf(command).get();
    return static_cast<int>(
        std::clamp<std::int64_t>(count, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace scrivloom
