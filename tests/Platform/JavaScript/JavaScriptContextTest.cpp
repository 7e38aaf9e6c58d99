#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "Platform/JavaScript/JavaScriptContext.h"
#include "Platform/JavaScript/ProcessMemory.h"
#include "tests/support/ExitWhileReading.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/PeakMemory.h"

namespace {

using platform::JavaScriptContext;
using platform::JavaScriptEnd;
using platform::JavaScriptLimits;

std::unique_ptr<JavaScriptContext> makeContext(std::chrono::milliseconds limit = std::chrono::seconds(60),
                                               std::shared_ptr<std::atomic<bool>> cancelled = nullptr) {
    auto context = JavaScriptContext::make(JavaScriptLimits{limit, std::move(cancelled)});
    EXPECT_NE(context, nullptr);
    return context;
}

// The first context loads the engine and tunes it through setters that take
// each option as one type: an option set as the wrong type is not set, and
// the engine's object system prints a critical warning on every start.
TEST(JavaScriptContext, TheEngineStartsWithoutAWarning) {
    ::testing::internal::CaptureStderr();
    auto context = JavaScriptContext::make(JavaScriptLimits{std::chrono::seconds(60), nullptr});
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(printed.find("CRITICAL"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("WARNING"), std::string::npos) << printed;
}

TEST(JavaScriptContext, EvaluationGivesTheStringFormOfTheLastValue) {
    struct Case {
        const char16_t* source;
        const char16_t* text;
        bool undefined;
    };
    const Case cases[] = {
        {u"1 + 1", u"2", false},
        {u"null", u"null", false},
        {u"var x = 3;", u"undefined", true},
        {u"[1, 'a', null]", u"1,a,", false},
        {u"({})", u"[object Object]", false},
        {u"'caf\\u00e9 ' + String.fromCodePoint(0x1D11E)", u"café 𝄞", false},
        {u"0.1 + 0.2", u"0.30000000000000004", false},
    };
    for (const Case& c : cases) {
        auto context = makeContext();
        const auto outcome = context->evaluate(QString::fromUtf16(c.source), QStringLiteral("case.js"));
        EXPECT_EQ(outcome.end, JavaScriptEnd::Finished) << QString::fromUtf16(c.source).toStdString();
        EXPECT_EQ(outcome.text, QString::fromUtf16(c.text)) << QString::fromUtf16(c.source).toStdString();
        EXPECT_EQ(outcome.isUndefined(), c.undefined) << QString::fromUtf16(c.source).toStdString();
    }
}

TEST(JavaScriptContext, ThrownErrorsAndSyntaxErrorsReportTheirMessageAndLine) {
    auto context = makeContext();
    const auto thrown = context->evaluate(QStringLiteral("var a = 1;\n\nthrow new RangeError('too far');"),
                                          QStringLiteral("thrower.js"));
    EXPECT_EQ(thrown.end, JavaScriptEnd::Threw);
    EXPECT_EQ(thrown.text, QStringLiteral("RangeError: too far (line 3)"));

    const auto syntax = context->evaluate(QStringLiteral("function (\n"), QStringLiteral("broken.js"));
    EXPECT_EQ(syntax.end, JavaScriptEnd::Threw);
    EXPECT_TRUE(syntax.text.startsWith(QStringLiteral("SyntaxError:"))) << syntax.text.toStdString();

    // A thrown value that is no error object still has a string form.
    const auto plain = context->evaluate(QStringLiteral("throw 'plain words'"), QStringLiteral("plain.js"));
    EXPECT_EQ(plain.end, JavaScriptEnd::Threw);
    EXPECT_EQ(plain.text, QStringLiteral("plain words"));
}

TEST(JavaScriptContext, CallsPassStringsAndNumbersAndReturnStringForms) {
    auto context = makeContext();
    ASSERT_TRUE(context
                    ->evaluate(QStringLiteral("function tag(s, n) { return '[' + s + '|' + (n * 2) + ']'; }\n"
                                              "function nothing() {}\n"
                                              "function answer() { return 42; }\n"
                                              "var notAFunction = 7;"),
                               QStringLiteral("calls.js"))
                    .finished());
    const auto tagged = context->call(QStringLiteral("tag"), {QStringLiteral("x y"), 21.0});
    EXPECT_EQ(tagged.end, JavaScriptEnd::Finished);
    EXPECT_EQ(tagged.text, QStringLiteral("[x y|42]"));

    const auto nothing = context->call(QStringLiteral("nothing"), {});
    EXPECT_TRUE(nothing.finished());
    EXPECT_TRUE(nothing.isUndefined());
    const auto answer = context->call(QStringLiteral("answer"), {});
    EXPECT_EQ(answer.text, QStringLiteral("42"));
    EXPECT_EQ(answer.type, platform::JavaScriptType::Number);

    const auto notAFunction = context->call(QStringLiteral("notAFunction"), {});
    EXPECT_EQ(notAFunction.end, JavaScriptEnd::Threw);
    EXPECT_TRUE(notAFunction.text.startsWith(QStringLiteral("TypeError"))) << notAFunction.text.toStdString();
    EXPECT_EQ(context->call(QStringLiteral("missing"), {}).end, JavaScriptEnd::Threw);

    EXPECT_TRUE(context->isDefined(QStringLiteral("tag")));
    EXPECT_TRUE(context->isDefined(QStringLiteral("notAFunction")));
    EXPECT_FALSE(context->isDefined(QStringLiteral("missing")));
}

// A function is read once, at its first call: a script that reassigns or
// drops the global later does not change what is called, and the collector
// does not take the function away meanwhile.
TEST(JavaScriptContext, ACallKeepsCallingTheFunctionItFirstFound) {
    auto context = makeContext();
    ASSERT_TRUE(
        context->evaluate(QStringLiteral("function f(s) { return 'first ' + s; }"), QStringLiteral("f.js"))
            .finished());
    EXPECT_EQ(context->call(QStringLiteral("f"), {QStringLiteral("call")}).text,
              QStringLiteral("first call"));
    ASSERT_TRUE(context
                    ->evaluate(QStringLiteral(
                                   "f = undefined;\n"
                                   "var junk = [];\n"
                                   "for (let i = 0; i < 300000; i++) { junk.push({ n: i, s: 'x' + i }); }\n"
                                   "junk = null;"),
                               QStringLiteral("churn.js"))
                    .finished());
    EXPECT_FALSE(context->isDefined(QStringLiteral("f")));
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(context->call(QStringLiteral("f"), {QString::number(i)}).text,
                  QStringLiteral("first ") + QString::number(i));
    }
}

// A helper is the application's own code in the engine: the program cannot
// see it, and built-ins it took before the program ran stay as they were.
TEST(JavaScriptContext, HelpersAreHiddenFromTheProgramAndKeepTheBuiltInsTheyTook) {
    auto context = makeContext();
    ASSERT_TRUE(
        context
            ->defineHelper(
                QStringLiteral("pieces"),
                QStringLiteral("(function () {\n"
                               "    const slice = String.prototype.slice;\n"
                               "    return function (f, text, bounds, count) {\n"
                               "        let out = '';\n"
                               "        for (let i = 0; i < count; i++) {\n"
                               "            out += f(slice.call(text, bounds[2 * i], bounds[2 * i + 1]));\n"
                               "        }\n"
                               "        return out;\n"
                               "    };\n"
                               "})()"))
            .finished());
    ASSERT_TRUE(context
                    ->evaluate(QStringLiteral("String.prototype.slice = function () { return 'hijacked'; };\n"
                                              "function shout(s) { return s.toUpperCase() + '!'; }"),
                               QStringLiteral("program.js"))
                    .finished());
    EXPECT_EQ(context->evaluate(QStringLiteral("typeof pieces"), QStringLiteral("probe.js")).text,
              QStringLiteral("undefined"));
    const std::vector<std::uint32_t> bounds = {0, 3, 4, 9};
    const auto outcome =
        context->callHelper(QStringLiteral("pieces"),
                            {platform::JavaScriptGlobalFunction{QStringLiteral("shout")},
                             QStringLiteral("one two-three"), std::span<const std::uint32_t>(bounds), 2.0});
    EXPECT_EQ(outcome.end, JavaScriptEnd::Finished);
    EXPECT_EQ(outcome.text, QStringLiteral("ONE!TWO-T!"));
    EXPECT_EQ(outcome.type, platform::JavaScriptType::String);

    EXPECT_EQ(context->callHelper(QStringLiteral("missing"), {}).end, JavaScriptEnd::Threw);
    EXPECT_EQ(context
                  ->callHelper(QStringLiteral("pieces"),
                               {platform::JavaScriptGlobalFunction{QStringLiteral("nothing")},
                                QStringLiteral("x"), std::span<const std::uint32_t>(bounds), 1.0})
                  .end,
              JavaScriptEnd::Threw);
    EXPECT_EQ(context->defineHelper(QStringLiteral("bad"), QStringLiteral("42")).end, JavaScriptEnd::Threw);
}

// Text crosses as UTF-16 code units, so nothing is lost on the way, not even
// a lone surrogate that no UTF-8 conversion could carry.
TEST(JavaScriptContext, TextCrossesUnchangedBothWays) {
    auto context = makeContext();
    ASSERT_TRUE(context
                    ->evaluate(QStringLiteral("function same(s) { return s; }\n"
                                              "function units(s) { return String(s.length); }"),
                               QStringLiteral("same.js"))
                    .finished());
    QString text = QStringLiteral("naïve — 𝄞 ☕ \u2028 end");
    text += QChar(u'\0');
    text += QChar(0xD800);
    EXPECT_EQ(context->call(QStringLiteral("same"), {text}).text, text);
    EXPECT_EQ(context->call(QStringLiteral("units"), {text}).text, QString::number(text.size()));
}

// A part of a text is read in place, not copied. What the script keeps of it
// (in a global, as a property name, cut into pieces) reads the same after
// the caller has let the text go and its memory went to other text, and
// until the context is gone.
TEST(JavaScriptContext, APartReadInPlaceLastsAsLongAsTheContext) {
    auto context = makeContext();
    ASSERT_TRUE(
        context
            ->evaluate(QStringLiteral("const kept = [];\n"
                                      "const names = {};\n"
                                      "function keep(s) { kept.push(s, s.substring(1, 4)); names[s] = 1;"
                                      " return s.length; }"),
                       QStringLiteral("keep.js"))
            .finished());
    QString expected;
    for (int round = 0; round < 3; ++round) {
        QString text = QStringLiteral("[naïve 𝄞 round %1]").arg(round).repeated(2000);
        text += QChar(0xD800);
        const qsizetype start = 1;
        const qsizetype length = text.size() - 2;
        const QString part = text.sliced(start, length);
        const auto outcome =
            context->call(QStringLiteral("keep"), {platform::JavaScriptTextPart{text, start, length}});
        ASSERT_EQ(outcome.text, QString::number(length));
        expected += part + part.sliced(1, 3);
        // Freed and overwritten: a string still reading the caller's copy
        // would now read this.
        text.fill(u'x');
        text = QString(text.size(), u'y');
    }
    EXPECT_EQ(context->evaluate(QStringLiteral("kept.join('')"), QStringLiteral("probe.js")).text, expected);
    EXPECT_EQ(context->evaluate(QStringLiteral("Object.keys(names).length"), QStringLiteral("probe.js")).text,
              QStringLiteral("3"));
    // The names the engine made of the parts go with the context: a context
    // after it, on this thread, makes the same names afresh.
    context.reset();
    context = makeContext();
    EXPECT_EQ(
        context
            ->evaluate(QStringLiteral("const names = {}; names[`[naïve 𝄞 round 0]`.repeat(2000).slice(1)"
                                      "] = 1; Object.keys(names)[0].length"),
                       QStringLiteral("again.js"))
            .text,
        QString::number(expected.size() / 3 - 3));
}

TEST(JavaScriptContext, ThrowingToStringOfAResultIsAThrow) {
    auto context = makeContext();
    ASSERT_TRUE(
        context
            ->evaluate(QStringLiteral("function odd() { return { toString() { throw new Error('no'); } }; }\n"
                                      "function symbol() { return Symbol('s'); }"),
                       QStringLiteral("odd.js"))
            .finished());
    EXPECT_EQ(context->call(QStringLiteral("odd"), {}).end, JavaScriptEnd::Threw);
    EXPECT_EQ(context->call(QStringLiteral("symbol"), {}).end, JavaScriptEnd::Threw);
}

TEST(JavaScriptContext, OffersNoWayOutOfTheContext) {
    auto context = makeContext();
    for (const char* name : {"require", "process", "fetch", "XMLHttpRequest", "WebSocket", "print", "load",
                             "readFile", "setTimeout", "importScripts"}) {
        const auto outcome = context->evaluate(QStringLiteral("typeof ") + QString::fromLatin1(name),
                                               QStringLiteral("probe.js"));
        EXPECT_EQ(outcome.text, QStringLiteral("undefined")) << name;
    }
}

TEST(JavaScriptContext, ContextsShareNothing) {
    auto first = makeContext();
    auto second = makeContext();
    ASSERT_TRUE(first
                    ->evaluate(QStringLiteral("var shared = 'first'; Object.prototype.marker = 1;"),
                               QStringLiteral("a.js"))
                    .finished());
    EXPECT_FALSE(second->isDefined(QStringLiteral("shared")));
    EXPECT_EQ(second->evaluate(QStringLiteral("typeof ({}).marker"), QStringLiteral("b.js")).text,
              QStringLiteral("undefined"));
}

// The engine interrupts an endless loop once the run's time is up, and the
// run reports that rather than a thrown error. The time starts before the
// engine does, so it leaves room for a cold start on a busy machine.
TEST(JavaScriptContext, AnEndlessLoopEndsAtTheTimeLimit) {
    auto context = makeContext(std::chrono::seconds(1));
    ASSERT_TRUE(
        context->evaluate(QStringLiteral("function spin() { for (;;) {} }"), QStringLiteral("spin.js"))
            .finished());
    EXPECT_EQ(context->call(QStringLiteral("spin"), {}).end, JavaScriptEnd::TimedOut);
    // The time is the whole run's: nothing more starts once it is over.
    EXPECT_EQ(context->evaluate(QStringLiteral("1"), QStringLiteral("later.js")).end,
              JavaScriptEnd::TimedOut);
}

// A script that keeps everything it allocates is stopped once the process has
// grown by the limit, and the process's peak stays near it. The script ends
// by itself after about 1.6 GB, so that without the limit it fails the test
// without taking the machine.
TEST(JavaScriptContext, AScriptThatAllocatesWithoutEndIsStoppedAtTheMemoryLimit) {
    constexpr std::uint64_t kLimit = 64ULL << 20;
    // What a script allocating at full speed adds between two checks, with
    // room for the engine's own start.
    constexpr std::uint64_t kOvershoot = 448ULL << 20;
    ASSERT_TRUE(support::resetPeakMemory());
    const std::uint64_t before = support::peakMemory();
    auto context = JavaScriptContext::make(JavaScriptLimits{std::chrono::minutes(10), nullptr, kLimit});
    ASSERT_NE(context, nullptr);
    const auto outcome = context->evaluate(
        QStringLiteral("var kept = [];\n"
                       "for (let i = 0; i < 200000; i++) { kept.push(new Array(1000).fill(i)); }\n"
                       "kept.length"),
        QStringLiteral("grow.js"));
    const std::uint64_t grown = support::peakMemory() - before;
    EXPECT_EQ(outcome.end, JavaScriptEnd::OutOfMemory) << outcome.text.toStdString();
    EXPECT_LT(grown, kLimit + kOvershoot) << "the peak grew by " << (grown >> 20) << " MB";
    // Like the time, the memory is the whole run's: nothing more starts.
    EXPECT_EQ(context->evaluate(QStringLiteral("1"), QStringLiteral("later.js")).end,
              JavaScriptEnd::OutOfMemory);
}

// A script that makes much garbage but keeps little stays within a limit far
// below what it allocates in all: the collector takes the garbage back.
TEST(JavaScriptContext, GarbageThatTheCollectorTakesBackIsNoGrowth) {
    auto context = JavaScriptContext::make(JavaScriptLimits{std::chrono::minutes(10), nullptr, 256ULL << 20});
    ASSERT_NE(context, nullptr);
    const auto outcome = context->evaluate(
        QStringLiteral("let total = 0;\n"
                       "for (let i = 0; i < 100000; i++) { total += new Array(1000).fill(i).length; }\n"
                       "total"),
        QStringLiteral("churn.js"));
    EXPECT_EQ(outcome.end, JavaScriptEnd::Finished);
    EXPECT_EQ(outcome.text, QStringLiteral("100000000"));
}

// The bound on the address space is for memory: a thread started after it,
// as the engine starts its compilers mid-run, takes no large part of it for
// a reservation of its own (the C library's arena for the thread's
// allocations reserves 64 MB).
TEST(ProcessMemory, AThreadStartedAfterTheBoundLeavesItsRoomToMemory) {
    constexpr std::uint64_t kBound = 256ULL << 20;
    // What a thread may take of it: its stack and some.
    constexpr std::uint64_t kThreadShare = 24ULL << 20;
    const support::FreshProcess bounded([](const support::PartInput&) {
        ASSERT_TRUE(platform::boundAddressSpaceGrowth(kBound));
        std::thread([] { std::free(std::malloc(1024)); }).join();
        EXPECT_TRUE(platform::addressSpaceHasRoom(kBound - kThreadShare));
    });
    const support::ChildEnd end = bounded.run();
    EXPECT_TRUE(end.exitedWith(0)) << end.describe();
}

TEST(ProcessMemory, CountsWhatTheProcessHoldsAndWhatItMayGet) {
    // 256 MB written, so every page of it is resident. (What the engine's
    // collector hands back meanwhile, from the tests before, only lowers the
    // figure, so it is compared with what is held, not with a figure before.)
    constexpr std::size_t kHeld = std::size_t(256) << 20;
    std::vector<char> held(kHeld, 'x');
    const std::uint64_t inUse = platform::processMemoryInUse();
    EXPECT_GE(inUse, kHeld);
    EXPECT_EQ(held[kHeld / 2], 'x');
    EXPECT_GT(platform::memoryAvailableToProcess(), inUse);
}

TEST(JavaScriptContext, CancellingFromAnotherThreadStopsARunningScript) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    auto context = makeContext(std::chrono::hours(1), cancelled);
    std::thread canceller([cancelled] { *cancelled = true; });
    const auto outcome = context->evaluate(QStringLiteral("for (;;) {}"), QStringLiteral("loop.js"));
    canceller.join();
    EXPECT_EQ(outcome.end, JavaScriptEnd::Cancelled);
}

// A script may still run on a background thread when the process exits (the
// person quits during a run): the exit must not pull the engine's functions
// from under it.
TEST(JavaScriptContext, AScriptRunningWhileTheProcessExitsDoesNotCrashIt) {
    ASSERT_NE(makeContext(), nullptr);
    const auto read = [] {
        auto context = JavaScriptContext::make(JavaScriptLimits{std::chrono::seconds(60), nullptr});
        return context &&
               context->evaluate(QStringLiteral("'a'.repeat(1000).length"), QStringLiteral("exit.js")).text ==
                   QStringLiteral("1000");
    };
    EXPECT_EQ(support::exitWhileReading(read, 20), "");
}

}  // namespace
