#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTextDocument>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <vector>

#include "Application/Editor/NoteTextView.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/Application/Editor/EditorFixture.h"

namespace {

using editor_test::firstDifference;

// A note of about `units` UTF-16 units: numbered lines of about 64 units in
// an order of `seed`'s, which no command below gives.
QString noteOf(qsizetype units, std::uint32_t seed) {
    const int count = int(units / 64) + 1;
    std::vector<int> order(std::size_t(count), 0);
    for (int line = 0; line < count; ++line) {
        order[std::size_t(line)] = line;
    }
    std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    QString note;
    note.reserve(qsizetype(count) * 64);
    for (const int line : order) {
        note += QStringLiteral("line %1 of the note, with words to sort and to change\n")
                    .arg(line, 9, 10, QLatin1Char('0'));
    }
    return note;
}

// Each line of `text` (the last one ending in a break, as a note's does).
QStringList linesIn(const QString& text) {
    QStringList lines = text.split(u'\n');
    lines.removeLast();
    return lines;
}

QString joined(const QStringList& lines) {
    return lines.join(u'\n') + u'\n';
}

// Whole-note commands as plain functions of the text, as the note's sort
// and case commands and a script give their results.
struct Command {
    const char* name;
    std::function<QString(const QString&)> result;
};

const std::vector<Command>& commands() {
    static const std::vector<Command> all = {
        {"sort ascending",
         [](const QString& text) {
             QStringList lines = linesIn(text);
             std::sort(lines.begin(), lines.end());
             return joined(lines);
         }},
        {"sort descending",
         [](const QString& text) {
             QStringList lines = linesIn(text);
             std::sort(lines.begin(), lines.end(), std::greater<>());
             return joined(lines);
         }},
        {"reverse lines",
         [](const QString& text) {
             QStringList lines = linesIn(text);
             std::reverse(lines.begin(), lines.end());
             return joined(lines);
         }},
        {"uppercase", [](const QString& text) { return text.toUpper(); }},
        {"lowercase", [](const QString& text) { return text.toLower(); }},
        // A script's result that changes one line in the middle.
        {"a line marked",
         [](const QString& text) {
             const qsizetype middle = text.indexOf(u'\n', text.size() / 2) + 1;
             QString result = text;
             result.insert(middle, QStringLiteral("* marked * "));
             return result;
         }},
    };
    return all;
}

// The texts the note should go through: undo moves back, redo forward, and
// a new edit cuts what was left to redo. Each edit is numbered, and has
// beside it what its step may make the undo history hold: the old text and
// the new one for a whole-note change, nothing for typing.
class TextHistory {
public:
    explicit TextHistory(QString text) : texts_{std::move(text)}, edits_{0} {}
    const QString& text() const { return texts_[at_]; }
    std::size_t at() const { return at_; }
    bool canUndo() const { return at_ > 0; }
    bool canRedo() const { return at_ + 1 < texts_.size(); }
    void undo() { --at_; }
    void redo() { ++at_; }
    void edit(QString text, qsizetype held) {
        texts_.resize(at_ + 1);
        edits_.resize(at_ + 1);
        held_.push_back(held);
        texts_.push_back(std::move(text));
        edits_.push_back(held_.size());
        ++at_;
    }
    // The note gave back the steps before the text shown now.
    void forgetEarlier() {
        texts_.erase(texts_.begin(), texts_.begin() + std::ptrdiff_t(at_));
        edits_.erase(edits_.begin(), edits_.begin() + std::ptrdiff_t(at_));
        at_ = 0;
    }
    // What the steps still to undo or redo may hold together.
    qsizetype heldBySteps() const {
        qsizetype held = 0;
        for (std::size_t at = 1; at < edits_.size(); ++at) {
            held += heldBy(edits_[at]);
        }
        return held;
    }
    // Before forgetEarlier(): what the newest step given back (the one that
    // led to the text shown) may hold, beside every edit made after it, kept
    // or cut since.
    qsizetype heldFromNewestGivenBack() const {
        qsizetype held = 0;
        for (std::size_t edit = edits_[at_]; edit <= held_.size(); ++edit) {
            held += heldBy(edit);
        }
        return held;
    }
    // The longest text still to undo or redo.
    qsizetype longest() const {
        qsizetype longest = 0;
        for (const QString& text : texts_) {
            longest = std::max(longest, text.size());
        }
        return longest;
    }

private:
    qsizetype heldBy(std::size_t edit) const { return edit == 0 ? 0 : held_[edit - 1]; }

    std::vector<QString> texts_;
    // The edit that led to each text (0: none, the text opened with).
    std::vector<std::size_t> edits_;
    // What the step of each edit since the note was opened may hold.
    std::vector<qsizetype> held_;
    std::size_t at_ = 0;
};

// Where a whole-note change goes in: each of the note's doors.
enum class Door { Outside, All, Changed, Whole };

// One thing done to the note.
struct Step {
    enum class Kind { Command, Outside, Undo, Redo, Typing, Open };
    Kind kind = Kind::Undo;
    // Command: which one (commands()).
    std::size_t command = 0;
    Door door = Door::All;
    // Outside, Open: the length and order of the text handed in.
    qsizetype units = 0;
    std::uint32_t seed = 0;
    // Typing: where in the note, from its start (0) to its end (1).
    double at = 0;
    // The result under way goes in by itself, and what the Edit menu offers
    // is asked, before the next step; else the next step meets the result
    // under way, as a key or an undo pressed at once does.
    bool waits = true;
};

std::string describe(const Step& step) {
    static const char* const doors[] = {"from outside", "replaceAll", "replaceChanged", "replaceWhole"};
    std::ostringstream out;
    switch (step.kind) {
        case Step::Kind::Command:
            out << commands()[step.command].name << " (" << doors[int(step.door)] << ")";
            break;
        case Step::Kind::Outside:
            out << "a text of " << step.units << " units from outside";
            break;
        case Step::Kind::Undo:
            out << "undo";
            break;
        case Step::Kind::Redo:
            out << "redo";
            break;
        case Step::Kind::Typing:
            out << "typing at " << step.at;
            break;
        case Step::Kind::Open:
            out << "a note of " << step.units << " units opened";
            break;
    }
    out << (step.waits ? "" : ", at once");
    return out.str();
}

// A view on a note, the steps done to it, and the texts it should go through
// beside it: after every step the note is the text expected, an edit just
// made can be undone and a step just undone redone, as the Edit menu offers
// them (the note's own answer), whether the step waited for its result or
// not. The note gives back its oldest steps only, and only once the steps it
// had since it last gave some back would pass the undo budget; what it holds
// for undo stays within the budget but for the last command's step.
class NotePlayer {
public:
    NotePlayer() { view.resize(500, 300); }

    void open(const QString& text) {
        bool loaded = false;
        view.note().load(text, [&loaded] { loaded = true; });
        ASSERT_TRUE(platform::MainLoop::runUntil([&loaded] { return loaded; }, 120));
        // As the editor does: the text opened with is no edit.
        view.note().clearUndoHistory();
        expected_ = TextHistory(text);
        allowance_ = 0;
        lastHeld_ = 0;
    }

    void play(const Step& step, const std::string& where) {
        scrivloom::Note& note = view.note();
        bool edited = false;
        bool undone = false;
        switch (step.kind) {
            case Step::Kind::Command:
            case Step::Kind::Outside: {
                const QString current = expected_.text();
                const QString result = step.kind == Step::Kind::Command
                                           ? commands()[step.command].result(current)
                                           : noteOf(step.units, step.seed);
                ASSERT_NE(result, current) << where << ": no change to make";
                const Door door = step.kind == Step::Kind::Outside ? Door::Outside : step.door;
                const std::optional<QString> refused =
                    door == Door::Outside ? note.replaceFromOutside(result, scrivloom::Note::kOpenedFileTitle)
                    : door == Door::All   ? note.replaceAll(result)
                    : door == Door::Changed ? note.replaceChanged(note.text(), result)
                                            : note.replaceWhole(result);
                ASSERT_FALSE(refused) << where;
                lastHeld_ = current.size() + result.size() + 1;
                allowance_ += lastHeld_;
                expected_.edit(result, lastHeld_);
                edited = true;
                break;
            }
            case Step::Kind::Undo:
                if (expected_.canUndo() && !undoOffered()) {
                    checkGivenBack(where);
                    if (::testing::Test::HasFatalFailure()) {
                        return;
                    }
                }
                ASSERT_EQ(undoOffered(), expected_.canUndo()) << where << ": undo offered";
                view.undo();
                if (expected_.canUndo()) {
                    expected_.undo();
                    undone = true;
                }
                break;
            case Step::Kind::Redo:
                ASSERT_EQ(redoOffered(), expected_.canRedo()) << where << ": redo offered";
                view.redo();
                if (expected_.canRedo()) {
                    expected_.redo();
                }
                break;
            case Step::Kind::Typing: {
                const QString typed = QStringLiteral("typed ");
                QString text = expected_.text();
                text.insert(typeAt(typed, step.at), typed);
                expected_.edit(text, 0);
                edited = true;
                break;
            }
            case Step::Kind::Open:
                open(noteOf(step.units, step.seed));
                break;
        }
        // A result under way is the note's text already.
        ASSERT_EQ(firstDifference(note.text(), expected_.text()), -1) << where;
        if (edited) {
            ASSERT_TRUE(undoOffered()) << where << ": no undo for it";
        }
        if (undone) {
            ASSERT_TRUE(redoOffered()) << where << ": no redo for it";
        }
        if (!step.waits) {
            return;
        }
        waitForResult();
        if (edited) {
            ASSERT_TRUE(undoOffered()) << where << ": no undo once it went in";
        }
        // Right after an edit the history holds the budget at most, beside
        // the last command's step; an undo or a redo may then put a longer
        // text aside in place of the one it shows.
        const qsizetype bound = note.wholeTextUndoBudget + lastHeld_ + (edited ? 0 : expected_.longest() + 1);
        ASSERT_LE(note.heldForUndo(), bound) << where << ": held for undo past the budget";
    }

    // Undoes every step the note offers, each to the text expected before
    // it: the steps the note kept are the newest ones. Steps it does not
    // offer to undo were given back within what it may give back.
    void undoAll(const std::string& where) {
        waitForResult();
        while (expected_.canUndo()) {
            if (!undoOffered()) {
                checkGivenBack(where);
                return;
            }
            const std::size_t at = expected_.at();
            view.undo();
            expected_.undo();
            ASSERT_EQ(firstDifference(view.note().text(), expected_.text()), -1)
                << where << ": undone from step " << at << " of those kept";
        }
        ASSERT_FALSE(undoOffered()) << where << ": undo offered before the first text";
    }

    const QString& expectedText() const { return expected_.text(); }

    editor_test::EditorSettings settings;
    scrivloom::NoteTextView view;

private:
    // The note does not offer to undo a step the texts expected still have:
    // it gave back the steps before the text shown, which it may only once
    // the steps it had since it last gave some back pass the budget.
    void checkGivenBack(const std::string& where) {
        const qsizetype budget = view.note().wholeTextUndoBudget;
        ASSERT_GT(allowance_, budget) << where << ": an earlier step was given back within the budget";
        // The newest step given back went only if the document it led
        // back to, which holds the text before it and a few small steps
        // made there, did not fit beside every step after it.
        ASSERT_GT(expected_.heldFromNewestGivenBack() + budget / scrivloom::Note::kInPlaceShares, budget)
            << where << ": a step was given back that fitted beside the steps after it";
        expected_.forgetEarlier();
        allowance_ = expected_.heldBySteps();
    }
    // Lets the result under way go in as it would by itself: the slices,
    // each in a turn of the event loop, or the worker that builds it aside,
    // which hands it to the main queue. That hand-over is waited for asleep:
    // turning the event loop meanwhile found nothing to do, a hundred
    // thousand times for each result built aside, and on a busy machine
    // took the processor from the worker it waited for.
    void waitForResult() {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (view.isReplacing() && std::chrono::steady_clock::now() < giveUp) {
            QCoreApplication::processEvents();
            platform::MainLoop::runUntil([this] { return !view.isReplacing(); }, 0.01);
        }
        ASSERT_FALSE(view.isReplacing()) << "the result never went in";
    }
    // What the Edit menu offers: the note's own answer, a result under way
    // or not.
    bool undoOffered() const { return view.note().isUndoAvailable(); }
    bool redoOffered() const { return view.note().isRedoAvailable(); }
    // A click at the top of the view (which ends a run of typing), then
    // `typed` typed at the start of the line `at` of the way down the note:
    // the offset where it went in.
    qsizetype typeAt(const QString& typed, double at) {
        editor_test::click(view.viewport(), QPoint(2, 2));
        const QTextBlock block = view.document()->findBlockByNumber(int(at * view.document()->blockCount()));
        QTextCursor caret(view.document());
        caret.setPosition(block.position());
        view.setTextCursor(caret);
        const qsizetype offset = view.lines().offsetOf(block.position());
        editor_test::type(&view, typed);
        return offset;
    }

    TextHistory expected_{QString()};
    // What the steps may hold: those kept when the note last gave steps
    // back, and every one made since.
    qsizetype allowance_ = 0;
    // What the last whole-note change may hold.
    qsizetype lastHeld_ = 0;
};

struct SequenceSize {
    const char* name;
    qsizetype units;
    int sequences;
    int steps;
    // The note's undo budget: a small one has earlier steps given back often.
    qsizetype budget = scrivloom::Note::kWholeTextUndoBudget;
};

void PrintTo(const SequenceSize& size, std::ostream* out) {
    *out << size.name;
}

class WholeNoteUndoSequenceTest : public ::testing::TestWithParam<SequenceSize> {};

// Seeded random sequences of whole-note commands (through each of the
// note's doors), undo, redo, typing, texts from outside and notes opened.
TEST_P(WholeNoteUndoSequenceTest, TheLastCommandCanAlwaysBeUndoneAndRedone) {
    const SequenceSize size = GetParam();
    for (int sequence = 0; sequence < size.sequences; ++sequence) {
        const std::uint32_t seed = std::uint32_t(size.units) + std::uint32_t(sequence);
        std::mt19937 random(seed);
        const auto pick = [&random](int below) {
            return std::uniform_int_distribution<int>(0, below - 1)(random);
        };
        NotePlayer player;
        player.view.note().wholeTextUndoBudget = size.budget;
        player.open(noteOf(size.units, seed));
        if (HasFatalFailure()) {
            return;
        }
        for (int at = 0; at < size.steps; ++at) {
            Step step;
            const int kind = pick(100);
            step.kind = kind < 40   ? Step::Kind::Command
                        : kind < 60 ? Step::Kind::Undo
                        : kind < 75 ? Step::Kind::Redo
                        : kind < 90 ? Step::Kind::Typing
                        : kind < 96 ? Step::Kind::Outside
                                    : Step::Kind::Open;
            step.command = std::size_t(pick(int(commands().size())));
            step.door = Door(pick(4));
            step.units = qsizetype(double(size.units) * (0.5 + pick(100) / 100.0));
            step.seed = std::uint32_t(random());
            step.at = pick(1000) / 1000.0;
            step.waits = pick(2) == 0;
            if (step.kind == Step::Kind::Command &&
                commands()[step.command].result(player.expectedText()) == player.expectedText()) {
                continue;
            }
            std::ostringstream where;
            where << size.name << ", seed " << seed << ", step " << at << ": " << describe(step);
            player.play(step, where.str());
            if (HasFatalFailure()) {
                return;
            }
        }
        std::ostringstream where;
        where << size.name << ", seed " << seed << ", undoing all";
        player.undoAll(where.str());
        if (HasFatalFailure()) {
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    NoteSizes, WholeNoteUndoSequenceTest,
    ::testing::Values(
        SequenceSize{"100KB", qsizetype(100) << 10, 10, 60},
        SequenceSize{"100KBWithABudgetOf1MB", qsizetype(100) << 10, 10, 60, qsizetype(1) << 20},
        SequenceSize{"20KBWithABudgetOf100KB", qsizetype(20) << 10, 8, 60, qsizetype(100) << 10},
        SequenceSize{"10KBWithABudgetOf256KB", qsizetype(10) << 10, 8, 80, qsizetype(256) << 10},
        SequenceSize{"1MB", qsizetype(1) << 20, 4, 40},
        SequenceSize{"1MBWithABudgetOf4MB", qsizetype(1) << 20, 4, 40, qsizetype(4) << 20},
        SequenceSize{"10MB", qsizetype(10) << 20, 2, 12}),
    [](const auto& info) { return std::string(info.param.name); });

// A sequence a person met.
struct Sequence {
    const char* name;
    qsizetype units;
    std::vector<Step> steps;
};

void PrintTo(const Sequence& sequence, std::ostream* out) {
    *out << sequence.name;
}

std::vector<Sequence> sequencesMet() {
    constexpr qsizetype kMegabyte = qsizetype(1) << 20;
    constexpr std::size_t kAscending = 0;
    constexpr std::size_t kDescending = 1;
    constexpr std::size_t kUppercase = 3;
    constexpr std::size_t kMarked = 5;
    const auto command = [](std::size_t which, Door door = Door::Changed) {
        Step step;
        step.kind = Step::Kind::Command;
        step.command = which;
        step.door = door;
        return step;
    };
    const auto kindOf = [](Step::Kind kind) {
        Step step;
        step.kind = kind;
        return step;
    };
    const Step undo = kindOf(Step::Kind::Undo);
    const Step redo = kindOf(Step::Kind::Redo);
    // The same, pressed before the result under way went in.
    const auto atOnce = [](Step step) {
        step.waits = false;
        return step;
    };
    Step outside = kindOf(Step::Kind::Outside);
    outside.units = 10 * kMegabyte;
    outside.seed = 7;
    std::vector<Step> upAndDown;
    for (int round = 0; round < 14; ++round) {
        upAndDown.insert(upAndDown.end(), {command(round % 2 == 0 ? kAscending : kDescending), undo, redo});
    }
    return {
        {"SortUndoneThenAnotherSort", kMegabyte, {command(kAscending), undo, command(kDescending), undo}},
        {"ScriptResultUndoneThenASort", kMegabyte, {command(kUppercase), undo, command(kAscending), undo}},
        {"ScriptResultThenASortBothUndone",
         kMegabyte,
         {command(kUppercase), command(kAscending), undo, undo, redo, redo}},
        {"LineMarkedThenASortUndoneThenAnotherSort",
         kMegabyte,
         {command(kMarked), command(kAscending, Door::All), undo, command(kDescending), undo, undo}},
        {"TenMegabytesFromOutsideOverASmallNoteThenASort",
         4096,
         {outside, command(kAscending), undo, undo, redo, command(kDescending), undo}},
        {"FourteenSortsUpAndDownEachUndoneAndRedone", kMegabyte, upAndDown},
        {"SortsUndoneAndRedoneAtOnce",
         kMegabyte,
         {atOnce(command(kAscending)), atOnce(undo), atOnce(redo), atOnce(command(kDescending, Door::All)),
          atOnce(undo), atOnce(undo), atOnce(redo), atOnce(redo)}},
        {"ScriptResultAndSortsAtOnceEachUndone",
         kMegabyte,
         {atOnce(command(kMarked)), atOnce(command(kUppercase, Door::Whole)), atOnce(command(kAscending)),
          atOnce(undo), atOnce(undo), atOnce(undo), atOnce(redo)}},
        {"TenMegabytesFromOutsideThenSortsAtOnce",
         4096,
         {atOnce(outside), atOnce(command(kAscending)), atOnce(command(kDescending)), atOnce(undo),
          atOnce(undo), atOnce(undo), atOnce(redo)}},
    };
}

class LastCommandUndoTest : public ::testing::TestWithParam<Sequence> {};

// The sequences a person met on a note of 1 MB (about 15,500 lines) or with
// a 10 MB text handed in, each step checked as above.
TEST_P(LastCommandUndoTest, EachCommandIsUndoneAndRedone) {
    const Sequence& sequence = GetParam();
    NotePlayer player;
    player.open(noteOf(sequence.units, 1));
    if (HasFatalFailure()) {
        return;
    }
    for (std::size_t at = 0; at < sequence.steps.size(); ++at) {
        std::ostringstream where;
        where << sequence.name << ", step " << at << ": " << describe(sequence.steps[at]);
        player.play(sequence.steps[at], where.str());
        if (HasFatalFailure()) {
            return;
        }
    }
    player.undoAll(std::string(sequence.name) + ", undoing all");
}

INSTANTIATE_TEST_SUITE_P(Met, LastCommandUndoTest, ::testing::ValuesIn(sequencesMet()),
                         [](const auto& info) { return std::string(info.param.name); });

// How the results of the case below go in.
struct ResultsMade {
    const char* name;
    qsizetype builtFrom = scrivloom::Note::kBuiltFrom;
    qsizetype slicedFrom = scrivloom::Note::kSlicedFrom;
};

void PrintTo(const ResultsMade& made, std::ostream* out) {
    *out << made.name;
}

class OpenedOverALongNoteTest : public ::testing::TestWithParam<ResultsMade> {};

// A short text opened over a long note, then command after command on it,
// past the undo budget: the step that holds the long note is given back,
// alone, and every command after it stays undoable, since together they
// fit. (A person met it with 1 MB over 10 MB and 15 commands, and could
// undo 3 of them.)
TEST_P(OpenedOverALongNoteTest, PastTheBudgetOnlyTheOldestStepIsGivenBack) {
    constexpr qsizetype kLong = qsizetype(512) << 10;
    constexpr qsizetype kShort = qsizetype(16) << 10;
    constexpr int kCommands = 15;
    // The commands hold 15 times the short text before and after at most;
    // with the long note they pass the budget.
    constexpr qsizetype kBudget = qsizetype(640) << 10;
    static_assert(kCommands * (2 * kShort + 2) < kBudget && kLong + kCommands * kShort > kBudget);
    NotePlayer player;
    scrivloom::Note& note = player.view.note();
    note.wholeTextUndoBudget = kBudget;
    note.builtFrom = GetParam().builtFrom;
    note.slicedFrom = GetParam().slicedFrom;
    player.open(noteOf(kLong, 3));
    ASSERT_FALSE(HasFatalFailure());
    Step opened;
    opened.kind = Step::Kind::Outside;
    opened.units = kShort;
    opened.seed = 4;
    player.play(opened, "the short text opened");
    ASSERT_FALSE(HasFatalFailure());
    const QString shortText = player.expectedText();
    for (int command = 0; command < kCommands; ++command) {
        Step step;
        step.kind = Step::Kind::Command;
        step.command = std::size_t(command % 2);
        step.door = Door::Changed;
        player.play(step, "command " + std::to_string(command + 1));
        ASSERT_FALSE(HasFatalFailure());
    }
    for (int command = kCommands; command > 0; --command) {
        ASSERT_TRUE(note.isUndoAvailable()) << "command " << command << " could not be undone";
        Step undo;
        undo.kind = Step::Kind::Undo;
        player.play(undo, "undo of command " + std::to_string(command));
        ASSERT_FALSE(HasFatalFailure());
    }
    EXPECT_EQ(firstDifference(note.text(), shortText), -1);
    EXPECT_FALSE(note.isUndoAvailable()) << "the step that holds the long note was kept past the budget";
    EXPECT_LE(note.heldForUndo(), kBudget);
}

INSTANTIATE_TEST_SUITE_P(Results, OpenedOverALongNoteTest,
                         ::testing::Values(ResultsMade{"MadeInTheDocument"}, ResultsMade{"BuiltAside", 1024},
                                           ResultsMade{"MadeInSlices", scrivloom::Note::kBuiltFrom, 4096}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
