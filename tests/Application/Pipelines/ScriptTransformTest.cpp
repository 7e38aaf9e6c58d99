#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <random>
#include <thread>

#include "Application/Pipelines/ScriptProcess.h"
#include "Platform/Text/LineViews.h"
#include "tests/Application/Commands/RandomText.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/PeakMemory.h"

namespace {

using scrivloom::ScriptOutcome;
using scrivloom::transformWithScript;

ScriptOutcome transformed(const QString& source, const QString& text,
                          std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    return transformWithScript(source, QStringLiteral("tidy"), text, {limit, nullptr});
}

// A "perLine" that shows each call, so the tests see how the text was split.
const QString kTagLines = QStringLiteral("function perLine(line, i) { return '[' + line + '|' + i + ']'; }");

TEST(ScriptTransform, FollowsTheScriptContract) {
    struct Case {
        const char* what;
        QString source;
        QString input;
        QString expected;
    };
    const Case cases[] = {
        {"no functions: identity", QStringLiteral("var unrelated = 1;"), QStringLiteral("a\r\nb"),
         QStringLiteral("a\r\nb")},
        {"empty script: identity", QString(), QStringLiteral("keep me"), QStringLiteral("keep me")},
        {"perLine returning its line joins the lines", QStringLiteral("function perLine(l) { return l; }"),
         QStringLiteral("a\nb\nc"), QStringLiteral("abc")},
        {"perLine adding a line feed keeps lines apart",
         QStringLiteral("function perLine(l) { return l + '\\n'; }"), QStringLiteral("a\nb"),
         QStringLiteral("a\nb\n")},
        {"empty input: perLine once", kTagLines, QString(), QStringLiteral("[|0]")},
        {"a final line feed: one more empty line", kTagLines, QStringLiteral("a\n"),
         QStringLiteral("[a|0][|1]")},
        {"CRLF: an extra empty line", kTagLines, QStringLiteral("a\r\nb"), QStringLiteral("[a|0][|1][b|2]")},
        {"Unicode separators split too", kTagLines, QStringLiteral("a\u2028b\u2029c\u0085d"),
         QStringLiteral("[a|0][b|1][c|2][d|3]")},
        {"pre rewrites the whole text",
         QStringLiteral("function pre(t) { return t.split('').reverse().join(''); }"), QStringLiteral("abc"),
         QStringLiteral("cba")},
        {"numbers and null in their string form", QStringLiteral("function pre(t) { return t.length * 2; }"),
         QStringLiteral("abc"), QStringLiteral("6")},
        {"null", QStringLiteral("function post(t) { return null; }"), QStringLiteral("x"),
         QStringLiteral("null")},
        {"pre, then perLine, then post",
         QStringLiteral("function pre(t) { return t.toUpperCase(); }\n"
                        "function perLine(l, i) { return i + ':' + l + ';'; }\n"
                        "function post(t) { return '<' + t + '>'; }"),
         QStringLiteral("ab\ncd"), QStringLiteral("<0:AB;1:CD;>")},
        {"Unicode through perLine",
         QStringLiteral("function perLine(l) { return Array.from(l).reverse().join('') + '\\n'; }"),
         QStringLiteral("é𝄞ж\n☕a"), QStringLiteral("ж𝄞é\na☕\n")},
    };
    for (const Case& c : cases) {
        const ScriptOutcome outcome = transformed(c.source, c.input);
        EXPECT_TRUE(outcome.success) << c.what << ": " << outcome.text.toStdString();
        EXPECT_EQ(outcome.text, c.expected) << c.what;
    }
}

// Whatever goes wrong, the run fails with a message and no text, so the note
// is never replaced by an error or by "undefined".
TEST(ScriptTransform, FailuresGiveAMessageInsteadOfAText) {
    struct Case {
        const char* what;
        QString source;
        const char* messagePart;
    };
    const Case cases[] = {
        {"syntax error", QStringLiteral("function pre(t) { return t; }\nfunction (\n"), "SyntaxError"},
        {"throw while evaluating", QStringLiteral("function pre(t) { return t; }\nthrow new Error('early');"),
         "Error: early (line 2)"},
        {"throw in pre", QStringLiteral("function pre(t) { throw new TypeError('bad pre'); }"), "bad pre"},
        {"throw in perLine on the second line",
         QStringLiteral("function perLine(l, i) { if (i == 1) { undefinedName(); } return l; }"),
         "ReferenceError"},
        {"throw in post", QStringLiteral("function post(t) { throw 'given up'; }"), "given up"},
        {"pre returning nothing", QStringLiteral("function pre(t) { t.trim(); }"),
         "\u201Cpre\u201D returned nothing"},
        {"perLine returning nothing", QStringLiteral("function perLine(l, i) { if (i < 1) return l; }"),
         "\u201CperLine\u201D returned nothing for line 2"},
        {"post returning undefined", QStringLiteral("function post(t) { return undefined; }"),
         "\u201Cpost\u201D returned nothing"},
        {"pre that is no function", QStringLiteral("var pre = 'text';"), "TypeError"},
    };
    for (const Case& c : cases) {
        const ScriptOutcome outcome = transformed(c.source, QStringLiteral("one\ntwo"));
        EXPECT_FALSE(outcome.success) << c.what;
        EXPECT_TRUE(outcome.text.startsWith(QStringLiteral("The script \u201Ctidy\u201D failed: ")))
            << c.what << ": " << outcome.text.toStdString();
        EXPECT_TRUE(outcome.text.contains(QString::fromUtf8(c.messagePart)))
            << c.what << ": " << outcome.text.toStdString();
    }
}

TEST(ScriptTransform, AnEndlessLoopFailsAtTheTimeLimit) {
    for (const QString& source :
         {QStringLiteral("for (;;) {}"), QStringLiteral("function perLine(l) { for (;;) {} }"),
          QStringLiteral("function post(t) { while (true) { t += 'x'; t = t.slice(1); } }")}) {
        const ScriptOutcome outcome =
            transformed(source, QStringLiteral("a\nb"), std::chrono::milliseconds(150));
        EXPECT_FALSE(outcome.success) << source.toStdString();
        EXPECT_EQ(
            outcome.text,
            QStringLiteral("The script \u201Ctidy\u201D ran for longer than 0.15 seconds and was stopped."))
            << source.toStdString();
    }
}

// However a script takes memory (strings the engine joins or flattens, objects
// in an array, the memory behind typed arrays, written or not), the run
// fails at the limit and says so, whether the engine stopped the script or
// ended its runner, and neither this process nor the run's runner held much
// more than the limit at its peak. Each script ends by itself at 0.5 to 0.8 GB,
// so that without the limit it fails the test without taking the machine.
TEST(ScriptTransform, TheMemoryLimitHoldsForEveryWayOfAllocating) {
    constexpr std::uint64_t kLimit = 128ULL << 20;
    // The engine's own start in a process, with room for what it has
    // mapped beforehand and fills as the script runs.
    constexpr std::uint64_t kAllowance = 160ULL << 20;
    const struct {
        const char* what;
        const char* source;
    } rows[] = {
        {"a doubled string read each time",
         "var s = 'x'; for (var i = 0; i < 28; i++) { s += s; s.charCodeAt(0); } s.length"},
        {"a string joined in a loop",
         "var s = ''; for (var i = 0; i < 8e6; i++) { s += 'abcdefgh' + i; } s.length"},
        {"objects kept in an array", "var a = []; for (var i = 0; i < 8e6; i++) a.push({}); a.length"},
        {"arrays kept by a function",
         "function pre(t) {\n"
         "    const kept = [];\n"
         "    for (let i = 0; i < 100000; i++) { kept.push(new Array(1000).fill(i)); }\n"
         "    return t + kept.length;\n"
         "}"},
        {"typed arrays never written",
         "var keep = []; for (var i = 0; i < 768; i++) keep.push(new Uint8Array(1 << 20)); keep.length"},
        {"typed arrays written",
         "var keep = []; for (var i = 0; i < 640; i++) keep.push(new Uint8Array(1 << 20).fill(7)); "
         "keep.length"},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(support::resetPeakMemory());
        const std::uint64_t before = support::peakMemory();
        const ScriptOutcome outcome =
            transformWithScript(QString::fromUtf8(row.source), QStringLiteral("tidy"), QStringLiteral("a\nb"),
                                {std::chrono::minutes(2), nullptr, kLimit});
        // This process's rise, or the peak of this run's own runner.
        const std::uint64_t grown = std::max(support::peakMemory() - before, outcome.peakMemory);
        EXPECT_FALSE(outcome.success) << row.what;
        EXPECT_EQ(
            outcome.text,
            QStringLiteral("The script \u201Ctidy\u201D used more than 128 MB of memory and was stopped."))
            << row.what << ": " << outcome.text.toStdString();
        EXPECT_LT(grown, kLimit + kAllowance) << row.what << ": the peak grew by " << (grown >> 20) << " MB";
    }
}

// A string longer than the engine takes is the engine's error, said as the
// engine says it, though the engine calls it being out of memory: the run
// held next to nothing of its memory limit.
TEST(ScriptTransform, AStringPastTheEnginesLengthLimitFailsWithTheEnginesMessage) {
    constexpr std::uint64_t kLimit = 128ULL << 20;
    const struct {
        const char* what;
        const char* source;
    } rows[] = {
        {"a string doubled without end", "var s = 'x'; while (true) s += s;"},
        {"a string repeated past the limit", "'ab'.repeat(2 ** 30);"},
        {"strings joined past the limit",
         "function pre(t) { for (let i = 0; i < 40; i++) { t = t.concat(t); } return t; }"},
        {"a template past the limit", "var s = 'x'; for (var i = 0; i < 40; i++) s = `${s}${s}`;"},
    };
    for (const auto& row : rows) {
        const ScriptOutcome outcome =
            transformWithScript(QString::fromUtf8(row.source), QStringLiteral("tidy"), QStringLiteral("a\nb"),
                                {std::chrono::minutes(2), nullptr, kLimit});
        EXPECT_FALSE(outcome.success) << row.what;
        EXPECT_TRUE(outcome.text.startsWith(
            QStringLiteral("The script \u201Ctidy\u201D failed: RangeError: Out of memory")))
            << row.what << ": " << outcome.text.toStdString();
        EXPECT_LT(outcome.peakMemory, kLimit / 2) << row.what;
    }
}

// The runner of this process, once there is one; nothing when none came
// within a minute.
std::optional<pid_t> scriptRunner() {
    return support::runningChild(::getpid(), "scrivloom-script-runner", {}, std::chrono::minutes(1));
}

// A runner ended by a signal from outside, holding a few megabytes, did not
// run out of memory: the message says how it ended.
TEST(ScriptTransform, ARunnerEndedByASignalSaysSoAndNotMemory) {
    for (const int signal : {SIGKILL, SIGTERM}) {
        std::thread killer([signal] {
            if (const std::optional<pid_t> runner = scriptRunner()) {
                ::kill(*runner, signal);
            }
        });
        const ScriptOutcome outcome =
            transformWithScript(QStringLiteral("for (;;) {}"), QStringLiteral("tidy"), QStringLiteral("a"),
                                {std::chrono::minutes(10), nullptr, 128ULL << 20});
        killer.join();
        EXPECT_FALSE(outcome.success) << signal;
        EXPECT_EQ(outcome.text,
                  QStringLiteral("The script \u201Ctidy\u201D failed: the script runner ended unexpectedly "
                                 "(signal %1).")
                      .arg(signal))
            << outcome.text.toStdString();
    }
}

// The engine keeps the script's time; the application's own, longer wait
// only backs it up. A runner that gave no answer by then (here one held
// stopped) is said as such, not as a script that ran too long.
TEST(ScriptTransform, ARunnerThatGivesNoAnswerIsSaidAsSuch) {
    std::thread stopper([] {
        if (const std::optional<pid_t> runner = scriptRunner()) {
            ::kill(*runner, SIGSTOP);
        }
    });
    // Long enough for the runner to be found and stopped before the engine
    // would stop the script, however busy the machine.
    const ScriptOutcome outcome =
        transformWithScript(QStringLiteral("for (;;) {}"), QStringLiteral("tidy"), QStringLiteral("a"),
                            {std::chrono::seconds(3), nullptr});
    stopper.join();
    EXPECT_FALSE(outcome.success);
    EXPECT_TRUE(outcome.text.startsWith(
        QStringLiteral("The script \u201Ctidy\u201D was stopped: the script runner gave no answer in ")))
        << outcome.text.toStdString();
}

// A script may change the built-ins for its own use; the lines it is given
// are split as always all the same.
TEST(ScriptTransform, AScriptThatChangesBuiltInsStillGetsItsLines) {
    const ScriptOutcome outcome =
        transformed(QStringLiteral("String.prototype.substring = function () { return 'nope'; };\n"
                                   "Reflect.apply = function () { return 'nope'; };\n"
                                   "Object.getOwnPropertySymbols(String.prototype).forEach(function (s) {\n"
                                   "    String.prototype[s] = function () { return 'nope'; };\n"
                                   "    delete String.prototype[s];\n"
                                   "});\n"
                                   "Array.prototype[Symbol.iterator] = null;\n"
                                   "function perLine(line, i) { return i + '=' + line + ';'; }"),
                    QStringLiteral("a\nbc\r\nd"));
    EXPECT_TRUE(outcome.success) << outcome.text.toStdString();
    EXPECT_EQ(outcome.text, QStringLiteral("0=a;1=bc;2=;3=d;"));
}

// A long text reaches "perLine" a run of lines at a time: every line, its
// index and the joined results must come out as if the text were one run,
// whatever the lines hold and however long one of them is.
TEST(ScriptTransform, ALongTextGetsEveryLineWithItsIndexOnRandomText) {
    std::mt19937 random(22);
    for (int round = 0; round < 3; ++round) {
        QString text;
        for (int piece = 0; piece < 4000; ++piece) {
            text += randomtext::text(random, 12);
            if (piece == 1500 * round + 700) {
                // A line longer than a run of lines on its own.
                text += QString(100'000, u'x') + u'\n';
            }
        }
        QString expected;
        const std::vector<QStringView> lines = platform::lineViews(text);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            expected += QString::number(i) + u'|';
            expected += lines[i];
            expected += u'\n';
        }
        const ScriptOutcome outcome =
            transformed(QStringLiteral("function perLine(l, i) { return i + '|' + l + '\\n'; }"), text);
        EXPECT_TRUE(outcome.success) << outcome.text.toStdString();
        EXPECT_EQ(outcome.text, expected) << "round " << round;
    }
}

// The result of a long text is gathered in room made for twice the text; a
// script that makes each line three times as long must outgrow it whole.
TEST(ScriptTransform, AResultLongerThanItsRoomKeepsEveryLine) {
    std::mt19937 random(7);
    QString text;
    while (text.size() < 3'000'000) {
        text += randomtext::text(random, 40) + u'\n';
    }
    QString expected;
    for (const QStringView line : platform::lineViews(text)) {
        expected += line.toString().repeated(3) + u'\n';
    }
    const ScriptOutcome outcome =
        transformed(QStringLiteral("function perLine(l) { return l + l + l + '\\n'; }"), text);
    ASSERT_TRUE(outcome.success) << outcome.text.toStdString();
    EXPECT_EQ(outcome.text.size(), expected.size());
    EXPECT_TRUE(outcome.text == expected);
}

TEST(ScriptTransform, NothingFromALateLineNamesThatLine) {
    QString text;
    for (int line = 0; line < 30'000; ++line) {
        text += QStringLiteral("line %1\r\n").arg(line);
    }
    const ScriptOutcome outcome =
        transformed(QStringLiteral("function perLine(l, i) { if (i != 41234) return l; }"), text);
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(
        outcome.text,
        QStringLiteral(
            "The script \u201Ctidy\u201D failed: \u201CperLine\u201D returned nothing for line 41235."));
}

TEST(ScriptTransform, TwoRunsOfOneScriptShareNoState) {
    const QString source = QStringLiteral(
        "globalThis.runs = (globalThis.runs || 0) + 1;\n"
        "String.prototype.shout = String.prototype.shout ? null : function () { return this + '!'; };\n"
        "function pre(t) { return t.shout() + runs; }");
    for (int run = 0; run < 2; ++run) {
        const ScriptOutcome outcome = transformed(source, QStringLiteral("hi"));
        EXPECT_TRUE(outcome.success) << outcome.text.toStdString();
        EXPECT_EQ(outcome.text, QStringLiteral("hi!1"));
    }
}

}  // namespace
