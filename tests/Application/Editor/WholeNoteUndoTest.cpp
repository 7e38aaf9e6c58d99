#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTextDocument>
#include <algorithm>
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
// a new edit cuts what was left to redo.
class TextHistory {
public:
    explicit TextHistory(QString text) : texts_{std::move(text)} {}
    const QString& text() const { return texts_[at_]; }
    bool canUndo() const { return at_ > 0; }
    bool canRedo() const { return at_ + 1 < texts_.size(); }
    void undo() { --at_; }
    void redo() { ++at_; }
    void edit(QString text) {
        texts_.resize(at_ + 1);
        texts_.push_back(std::move(text));
        ++at_;
    }
    // The note gave back the steps before the text shown now.
    void forgetEarlier() {
        texts_.erase(texts_.begin(), texts_.begin() + std::ptrdiff_t(at_));
        at_ = 0;
    }

private:
    std::vector<QString> texts_;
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
// beside it: after every step the note is the text expected, a command or an
// edit just made can be undone and a step just undone redone, as the Edit menu
// offers them (the shown document's undo and redo). The note may give back
// older steps only once what its whole-note changes put through the history
// passes the undo budget.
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
        putThrough_ = 0;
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
                putThrough_ += current.size() + result.size() + 1;
                expected_.edit(result);
                edited = true;
                break;
            }
            case Step::Kind::Undo:
                // Past the budget the steps before the last command may be
                // gone: asked first, as the Edit menu is.
                if (step.waits || putThrough_ > note.wholeTextUndoBudget) {
                    if (expected_.canUndo() && !undoOffered()) {
                        ASSERT_GT(putThrough_, note.wholeTextUndoBudget)
                            << where << ": an earlier step was given back within the budget";
                        expected_.forgetEarlier();
                    }
                    ASSERT_EQ(undoOffered(), expected_.canUndo()) << where << ": undo offered";
                }
                view.undo();
                if (expected_.canUndo()) {
                    expected_.undo();
                    undone = true;
                }
                break;
            case Step::Kind::Redo:
                if (step.waits) {
                    ASSERT_EQ(redoOffered(), expected_.canRedo()) << where << ": redo offered";
                }
                view.redo();
                if (expected_.canRedo()) {
                    expected_.redo();
                }
                break;
            case Step::Kind::Typing: {
                const QString typed = QStringLiteral("typed ");
                QString text = expected_.text();
                text.insert(typeAt(typed, step.at), typed);
                expected_.edit(text);
                edited = true;
                break;
            }
            case Step::Kind::Open:
                open(noteOf(step.units, step.seed));
                break;
        }
        // A result under way is the note's text already.
        ASSERT_EQ(firstDifference(note.text(), expected_.text()), -1) << where;
        if (!step.waits) {
            return;
        }
        waitForResult();
        if (edited) {
            ASSERT_TRUE(undoOffered()) << where << ": no undo for it";
        }
        if (undone) {
            ASSERT_TRUE(redoOffered()) << where << ": no redo for it";
        }
    }

    const QString& expectedText() const { return expected_.text(); }

    editor_test::EditorSettings settings;
    scrivloom::NoteTextView view;

private:
    // Lets the result under way go in as it would by itself: the worker
    // that builds it aside, or the slices, each in a turn of the event loop.
    void waitForResult() {
        for (int turn = 0; turn < 100000 && view.isReplacing(); ++turn) {
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(platform::MainLoop::runUntil([this] { return !view.isReplacing(); }, 120))
            << "the result never went in";
    }
    // What the Edit menu offers once the note is all in.
    bool undoOffered() {
        view.note().finishPuttingIn();
        return view.document()->isUndoAvailable();
    }
    bool redoOffered() {
        view.note().finishPuttingIn();
        return view.document()->isRedoAvailable();
    }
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
    qsizetype putThrough_ = 0;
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
    }
}

INSTANTIATE_TEST_SUITE_P(NoteSizes, WholeNoteUndoSequenceTest,
                         ::testing::Values(SequenceSize{"100KB", qsizetype(100) << 10, 6, 60},
                                           SequenceSize{"100KBWithABudgetOf1MB", qsizetype(100) << 10, 6, 60,
                                                        qsizetype(1) << 20},
                                           SequenceSize{"1MB", qsizetype(1) << 20, 3, 40},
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
}

INSTANTIATE_TEST_SUITE_P(Met, LastCommandUndoTest, ::testing::ValuesIn(sequencesMet()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
