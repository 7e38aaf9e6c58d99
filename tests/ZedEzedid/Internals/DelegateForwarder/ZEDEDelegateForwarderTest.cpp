/*
 * Tests the application delegate forwarder, which puts itself in front of selected application
 * delegate callbacks so that registered custom delegates see them too. ZEDEDelegateHooks models a
 * delegate as a table of callbacks keyed by selector name; registering a selector and then setting
 * the delegate replaces that callback with one that runs the original and then each custom
 * delegate. Traces go to a ZEDETraceBuffer and reach the log only once it is flushed, and after
 * that they are written at once. The tests cover the enable flag, chained return values, call
 * order, which delegate is swizzled, added callbacks and the shared instance.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "ZedEzedid/Internals/DelegateForwarder/ZEDEAppDelegateForwarder.h"
#include "tests/ZedEzedid/LoggerFixture.h"

namespace {

using namespace zedezedid;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

constexpr char kOpenURLs[] = "application:openURLs:";
constexpr char kOpenURLsReturnedValue[] = "application:openURLs:returnedValue:";
constexpr char kWillTerminate[] = "applicationWillTerminate:";

// Gives the string a std::any holds, or '(none)' when it is empty or holds another type, so that
// results compare as text.
std::string text(const std::any& value) {
    const auto* string = std::any_cast<std::string>(&value);
    return string ? *string : "(none)";
}

// A forwarder with a buffer of its own, beside an application delegate that
// answers kOpenURLs with "app" and counts kWillTerminate.
class ZEDEDelegateForwarderTest : public zedetest::LoggerFixture {
protected:
    ZEDEDelegateForwarderTest() {
        logEverything();
        // The application answers kOpenURLs with 'app', the start value every chain builds on.
        application->set(kOpenURLs,
                         [](const ZEDEDelegateArguments&) { return std::any(std::string("app")); });
        application->set(kWillTerminate, [this](const ZEDEDelegateArguments&) {
            calls.push_back("application");
            return std::any();
        });
    }

    // A custom delegate whose answer to kOpenURLsReturnedValue is the value it
    // got followed by `suffix`; it also notes kWillTerminate.
    std::shared_ptr<ZEDEDelegateHooks> customDelegate(const std::string& suffix) {
        auto delegate = std::make_shared<ZEDEDelegateHooks>("Custom" + suffix);
        // Records the first and the last argument, the last being the value returned so far, and
        // appends suffix to it: after 'app', '+1' gives 'app+1'.
        delegate->set(kOpenURLsReturnedValue, [this, suffix](const ZEDEDelegateArguments& arguments) {
            seenArguments.push_back(text(arguments.front()) + "|" + text(arguments.back()));
            return std::any(text(arguments.back()) + suffix);
        });
        delegate->set(kWillTerminate, [this, suffix](const ZEDEDelegateArguments&) {
            calls.push_back("custom" + suffix);
            return std::any();
        });
        return delegate;
    }

    std::vector<std::string> messages(const std::string& part) const { return log.containing(part); }

    // The forwarder under test writes its traces into this buffer, and a test flushes it to send
    // them to the log.
    std::shared_ptr<ZEDETraceBuffer> traces = std::make_shared<ZEDETraceBuffer>();
    std::shared_ptr<ZEDEAppDelegateForwarder> forwarder = std::make_shared<ZEDEAppDelegateForwarder>(traces);
    std::shared_ptr<ZEDEDelegateHooks> application = std::make_shared<ZEDEDelegateHooks>("AppDelegate");
    std::vector<std::string> calls;
    std::vector<std::string> seenArguments;
};

TEST_F(ZEDEDelegateForwarderTest, TheFlagIsTracedOnceTelemetryStarts) {
    struct Case {
        const char* name;
        platform::PlistDict information;
        bool enabled;
    };
    const std::string key = ZEDEAppDelegateForwarder::kEnabledKey;
    // The flag follows the value under the key when it is present, with 0 and 1 read as false and
    // true; a missing key leaves the forwarder enabled.
    const Case cases[] = {
        {"missing", {{"CFBundleName", "Scrivloom"}}, true},
        {"YES", {{key, true}}, true},
        {"NO", {{key, false}}, false},
        {"0", {{key, 0}}, false},
        {"1", {{key, 1}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        const auto buffer = std::make_shared<ZEDETraceBuffer>();
        const auto subject = std::make_shared<ZEDEAppDelegateForwarder>(buffer);
        subject->setEnabledFromPlistForKey(key, c.information);
        EXPECT_EQ(subject->isEnabled(), c.enabled);
        EXPECT_THAT(log.texts(), IsEmpty()) << "nothing is written before the flush";

        // The flush writes the start marker, the buffered flag trace and the stop marker, so
        // exactly three lines appear.
        buffer->flush();
        const std::string expected =
            "Delegate forwarder for info.plist key '" + key +
            (c.enabled ? "' enabled. It may use swizzling." : "' disabled. It won't use swizzling.");
        const auto lines = log.texts();
        ASSERT_THAT(lines, SizeIs(3));
        EXPECT_THAT(lines[0], HasSubstr("VERBOSE: "));
        EXPECT_THAT(lines[0], HasSubstr("Start buffering traces."));
        EXPECT_THAT(lines[1], HasSubstr("DEBUG: "));
        EXPECT_THAT(lines[1], HasSubstr(expected));
        EXPECT_THAT(lines[2], HasSubstr("Stop buffering traces, flushed."));
    }
}

TEST_F(ZEDEDelegateForwarderTest, TracesAfterTheFlushAreWrittenAtOnce) {
    traces->flush();
    log.clear();
    // After the first flush the buffer runs blocks straight away, so the trace is logged without
    // another flush.
    forwarder->addTraceBlock([] { ZEDELogDebug(kZEDELogTag, [] { return std::string("late trace"); }); });
    EXPECT_THAT(messages("late trace"), SizeIs(1));
    traces->flush();
    EXPECT_THAT(messages("Stop buffering traces"), IsEmpty()) << "a second flush does nothing";
}

TEST_F(ZEDEDelegateForwarderTest, DisabledItRegistersAndForwardsNothing) {
    forwarder->setEnabledFromPlistForKey(ZEDEAppDelegateForwarder::kEnabledKey,
                                         {{ZEDEAppDelegateForwarder::kEnabledKey, false}});
    forwarder->addDelegate(customDelegate("+1"));
    forwarder->addDelegateSelectorToSwizzle(kOpenURLs);
    forwarder->setDelegate(application);

    // When disabled, the forwarder leaves the application's callback untouched, and
    // forwardInvocation returns the last argument without calling the custom delegate.
    EXPECT_EQ(text(application->call(kOpenURLs, {std::string("file:///a")})), "app");
    EXPECT_EQ(
        text(forwarder->forwardInvocation(kOpenURLsReturnedValue, {std::string("u"), std::string("v")})),
        "v");
    EXPECT_THAT(seenArguments, IsEmpty());
    EXPECT_THAT(forwarder->originalImplementations(), IsEmpty());
}

TEST_F(ZEDEDelegateForwarderTest, ReturnedValuesChainThroughTheCustomDelegates) {
    struct Case {
        std::vector<std::string> suffixes;
        const char* result;
        std::vector<std::string> seen;
    };
    const Case cases[] = {
        {{}, "app", {}},
        {{"+1"}, "app+1", {"file:///a|app"}},
        {{"+1", "+2"}, "app+1+2", {"file:///a|app", "file:///a|app+1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        seenArguments.clear();
        // Each row gets a fresh forwarder and a fresh table with the application's kOpenURLs hook
        // copied in, so no swizzle from an earlier row carries over.
        const auto subject = std::make_shared<ZEDEAppDelegateForwarder>(traces);
        const auto table = std::make_shared<ZEDEDelegateHooks>("AppDelegate");
        table->set(kOpenURLs, application->hook(kOpenURLs));
        std::vector<std::shared_ptr<ZEDEDelegateHooks>> delegates;
        for (const auto& suffix : c.suffixes) {
            delegates.push_back(customDelegate(suffix));
            subject->addDelegate(delegates.back());
        }
        subject->addDelegateSelectorToSwizzle(kOpenURLs);
        subject->setDelegate(table);

        // Each custom delegate gets the URL and the result so far, in the order added: with +1 and
        // +2 the value runs app, app+1, app+1+2.
        EXPECT_EQ(text(table->call(kOpenURLs, {std::string("file:///a")})), c.result);
        EXPECT_EQ(seenArguments, c.seen);
        // The one swizzled callback keeps a single original implementation, however many custom
        // delegates there are.
        EXPECT_THAT(subject->originalImplementations(), SizeIs(1));
    }
}

TEST_F(ZEDEDelegateForwarderTest, CallbacksWithoutAValueRunTheApplicationsFirst) {
    const auto first = customDelegate("1");
    const auto second = customDelegate("2");
    forwarder->addDelegate(first);
    forwarder->addDelegate(second);
    forwarder->addDelegateSelectorToSwizzle(kWillTerminate);
    forwarder->setDelegate(application);

    application->call(kWillTerminate);
    forwarder->removeDelegate(first);
    // After first is removed, only the application and second run.
    application->call(kWillTerminate);

    EXPECT_THAT(calls, ElementsAre("application", "custom1", "custom2", "application", "custom2"));
    // delegate() still returns the application delegate.
    EXPECT_EQ(forwarder->delegate(), application);
}

TEST_F(ZEDEDelegateForwarderTest, OnlyTheFirstDelegateAfterARegistrationIsSwizzled) {
    const auto early = std::make_shared<ZEDEDelegateHooks>("Early");
    early->set(kWillTerminate, [](const ZEDEDelegateArguments&) { return std::any(); });
    const auto earlyHook = early->hook(kWillTerminate);
    // Set before any selector is registered, early is left unswizzled.
    forwarder->setDelegate(early);
    EXPECT_THAT(forwarder->originalImplementations(), IsEmpty()) << "nothing was registered yet";

    forwarder->addDelegateSelectorToSwizzle(kWillTerminate);
    forwarder->setDelegate(application);
    forwarder->addDelegateSelectorToSwizzle(kOpenURLs);
    const auto later = std::make_shared<ZEDEDelegateHooks>("Later");
    forwarder->setDelegate(later);

    EXPECT_THAT(forwarder->originalImplementations(), SizeIs(1));
    // Only application, set after the first registration, is swizzled; later, set after kOpenURLs
    // was registered, gains no kOpenURLs callback.
    EXPECT_FALSE(later->respondsTo(kOpenURLs));
    traces->flush();
    EXPECT_THAT(messages("Selector 'applicationWillTerminate:' of class 'AppDelegate' is swizzled."),
                SizeIs(1));
    // Exactly one swizzle trace is written in all, the one for application.
    EXPECT_THAT(messages("is swizzled."), SizeIs(1));
}

TEST_F(ZEDEDelegateForwarderTest, MissingCallbacksAreAddedUnlessAnOlderFormIsAnswered) {
    const auto table = std::make_shared<ZEDEDelegateHooks>("AppDelegate");
    // The table answers only the older open-file selector.
    table->set("application:openFile:", [](const ZEDEDelegateArguments&) { return std::any(); });

    struct Case {
        const char* selector;
        bool added;
        const char* trace;
    };
    // applicationDidBecomeActive: has no older form and is added. application:openFiles: is not
    // added, because the table answers its older form, and a warning says so.
    // applicationDidHideOld:, itself listed as an older form, is neither added nor traced.
    const Case cases[] = {
        {"applicationDidBecomeActive:", true,
         "DEBUG: .* Selector 'applicationDidBecomeActive:' of class 'AppDelegate' is swizzled."},
        {"application:openFiles:", false,
         "WARNING: .* Cannot swizzle selector 'application:openFiles:' of class 'AppDelegate'. No "
         "implementation found for this selector, though an implementation of its deprecated API "
         "'application:openFile:' exists."},
        {"applicationDidHideOld:", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selector);
        const auto buffer = std::make_shared<ZEDETraceBuffer>();
        const auto subject = std::make_shared<ZEDEAppDelegateForwarder>(buffer);
        // Maps each newer selector to its older form.
        subject->setDeprecatedSelectors({{"application:openFiles:", "application:openFile:"},
                                         {"applicationDidHide:", "applicationDidHideOld:"}});
        // The table had no callback for any of these selectors, so no original implementation
        // comes back in any row.
        EXPECT_EQ(subject->swizzleOriginalSelector(c.selector, *table), nullptr);
        EXPECT_EQ(table->respondsTo(c.selector), c.added);
        log.clear();
        buffer->flush();
        const auto lines = log.texts();
        if (*c.trace) {
            ASSERT_THAT(lines, SizeIs(3));
            EXPECT_THAT(lines[1], ::testing::ContainsRegex(c.trace));
        } else {
            EXPECT_THAT(lines, SizeIs(1)) << "only the flush itself is written";
        }
    }
}

TEST_F(ZEDEDelegateForwarderTest, TheProcessHasOneForwarderWhoseTracesWaitForTelemetry) {
    const auto shared = ZEDEAppDelegateForwarder::sharedInstance();
    EXPECT_EQ(ZEDEAppDelegateForwarder::sharedInstance(), shared);
    EXPECT_TRUE(shared->isEnabled()) << "the application's information has no key, so it is on";

    // Flushing the shared trace buffer lets later traces from the shared instance go straight to
    // the log.
    ZEDEDelegateForwarder::flushTraceBuffer();
    log.clear();
    shared->addTraceBlock([] { ZEDELogDebug(kZEDELogTag, [] { return std::string("after start"); }); });
    EXPECT_THAT(messages("after start"), SizeIs(1));

    // Resetting drops the shared forwarder, so the next call builds a new one.
    ZEDEAppDelegateForwarder::resetSharedInstance();
    EXPECT_NE(ZEDEAppDelegateForwarder::sharedInstance(), shared);
}

}  // namespace
