#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Platform/JavaScript/JavaScriptContext.h"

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

TEST(JavaScriptContext, CancellingFromAnotherThreadStopsARunningScript) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    auto context = makeContext(std::chrono::hours(1), cancelled);
    std::thread canceller([cancelled] { *cancelled = true; });
    const auto outcome = context->evaluate(QStringLiteral("for (;;) {}"), QStringLiteral("loop.js"));
    canceller.join();
    EXPECT_EQ(outcome.end, JavaScriptEnd::Cancelled);
}

}  // namespace
