#include <gtest/gtest.h>

#include <QAction>

#include "Application/Commands/Settings.h"
#include "Application/Editor/NotePane.h"
#include "Application/Shell/ActionRegistry.h"
#include "tests/Application/Shell/ShellTestDoubles.h"

namespace {

using scrivloom::ActionRegistry;
using scrivloom::ActionRules;
using scrivloom::RunOutcome;
using scrivloom::RunRequest;

TEST(ActionRegistry, EachSelectorIsOneNamedActionThatRunsItsTrigger) {
    ActionRegistry registry;
    int runs = 0;
    QObject* sentBy = nullptr;
    QAction& copy = registry.add("copyAll:", ActionRules::sending([&](QObject* sender) {
                                     ++runs;
                                     sentBy = sender;
                                 }));
    EXPECT_EQ(copy.objectName(), QStringLiteral("copyAll:"));
    EXPECT_EQ(registry.action("copyAll:"), &copy);
    EXPECT_EQ(registry.action("noSuchThing:"), nullptr);

    EXPECT_TRUE(registry.perform("copyAll:"));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(sentBy, nullptr);
    // A menu item or a key triggers the same rules, sent by the action itself.
    copy.trigger();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(sentBy, &copy);
    EXPECT_FALSE(registry.perform("noSuchThing:"));
    EXPECT_EQ(runs, 2);
}

TEST(ActionRegistry, StateFollowsTheRulesAtEveryAsking) {
    ActionRegistry registry;
    bool on = false;
    bool possible = false;
    std::optional<QString> title;
    registry.add("plain:", ActionRules::doing([] {}));
    registry.add("toggle:", ActionRules::doing([] {}).checkedWhile([&] { return on; }));
    registry.add("repeat:", ActionRules::doing([] {}).enabledWhile([&] { return possible; }).titled([&] {
        return title;
    }));

    const auto plain = registry.state("plain:");
    EXPECT_TRUE(plain.enabled);
    EXPECT_EQ(plain.checked, std::nullopt);
    EXPECT_EQ(plain.title, std::nullopt);
    EXPECT_EQ(registry.state("toggle:").checked, false);
    on = true;
    EXPECT_EQ(registry.state("toggle:").checked, true);
    EXPECT_FALSE(registry.state("repeat:").enabled);
    possible = true;
    title = QStringLiteral("Repeat Sort");
    EXPECT_TRUE(registry.state("repeat:").enabled);
    EXPECT_EQ(registry.state("repeat:").title, QStringLiteral("Repeat Sort"));

    // validate() shows the state on the action itself.
    registry.validate("toggle:");
    QAction* toggle = registry.action("toggle:");
    EXPECT_TRUE(toggle->isCheckable());
    EXPECT_TRUE(toggle->isChecked());
    registry.validate("repeat:");
    EXPECT_EQ(registry.action("repeat:")->text(), QStringLiteral("Repeat Sort"));
    // A selector without an action has the default state.
    EXPECT_TRUE(registry.state("noSuchThing:").enabled);
}

// While runs wait (the note is held, a run is under way) an action that
// starts one, and one that changes the note, does nothing but say why, with
// its item greyed and the reason as its tooltip; an empty reason refuses
// without a word. Other actions act.
TEST(ActionRegistry, WhileRunsWaitAnActionThatStartsOneDoesNothingButSayWhy) {
    shelltest::RecordingPlatform platform;
    const QString why = QStringLiteral("The note is held.");
    bool pending = true;
    ActionRegistry registry({[&](const RunRequest&) { return pending ? std::optional(why) : std::nullopt; },
                             [&] { return pending ? std::optional(why) : std::nullopt; }});
    int starts = 0;
    int changes = 0;
    int others = 0;
    registry.add("Sort:", ActionRules::doing([&] { ++starts; }).startingRun());
    registry.add("newText:", ActionRules::doing([&] { ++changes; }).changingNote());
    registry.add("copyAll:", ActionRules::doing([&] { ++others; }));

    for (const char* refused : {"Sort:", "newText:"}) {
        SCOPED_TRACE(refused);
        platform.alerts->shown.clear();
        // Answered as done, so that no other part takes the selector up.
        EXPECT_TRUE(registry.perform(refused));
        registry.action(refused)->trigger();
        ASSERT_EQ(platform.alerts->shown.size(), 2u);
        EXPECT_EQ(platform.alerts->shown.front().alert.messageText, why);
        EXPECT_FALSE(registry.state(refused).enabled);
        EXPECT_EQ(registry.state(refused).toolTip, why);
        EXPECT_EQ(registry.refusal(refused), why);
    }
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(registry.perform("copyAll:"));
    EXPECT_EQ(others, 1);
    EXPECT_TRUE(registry.state("copyAll:").enabled);

    pending = false;
    platform.alerts->shown.clear();
    EXPECT_TRUE(registry.perform("Sort:"));
    EXPECT_TRUE(registry.perform("newText:"));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(platform.alerts->shown.empty());
    EXPECT_TRUE(registry.state("Sort:").enabled);
    EXPECT_EQ(registry.state("Sort:").toolTip, QString()) << "the reason goes with the refusal";

    ActionRegistry silent({[](const RunRequest&) { return std::optional(QString()); }, {}});
    silent.add("Sort:", ActionRules::doing([&] { ++starts; }).startingRun());
    EXPECT_TRUE(silent.perform("Sort:"));
    EXPECT_FALSE(silent.state("Sort:").enabled);
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(platform.alerts->shown.empty());
}

// Whatever reaches an action whose target is missing (a key, a palette pick,
// another program) gets the reason instead of a silent nothing; its item is
// greyed with the reason as tooltip, and both follow the target each time.
TEST(ActionRegistry, AnActionWhoseTargetIsMissingSaysWhyInsteadOfActing) {
    shelltest::RecordingPlatform platform;
    ActionRegistry registry;
    std::optional<QString> missing = QStringLiteral("Nothing here opens it.");
    int runs = 0;
    registry.add("Send:", ActionRules::doing([&] { ++runs; }).unavailableWhile([&] { return missing; }));
    registry.add("copyAll:", ActionRules::doing([] {}));
    QAction* send = registry.action("Send:");
    send->setText(QStringLiteral("Send"));

    EXPECT_FALSE(registry.state("Send:").enabled);
    EXPECT_EQ(registry.state("Send:").toolTip, missing);
    registry.validate("Send:");
    EXPECT_FALSE(send->isEnabled());
    EXPECT_EQ(send->toolTip(), QStringLiteral("Nothing here opens it."));
    EXPECT_TRUE(registry.perform("Send:"));
    send->setEnabled(true);
    send->trigger();
    EXPECT_EQ(runs, 0);
    ASSERT_EQ(platform.alerts->shown.size(), 2u);
    for (const auto& shown : platform.alerts->shown) {
        EXPECT_EQ(shown.alert.messageText, QStringLiteral("Nothing here opens it."));
    }

    missing.reset();
    EXPECT_TRUE(registry.state("Send:").enabled);
    registry.validate("Send:");
    EXPECT_TRUE(send->isEnabled());
    EXPECT_EQ(send->toolTip(), QStringLiteral("Send")) << "the reason has gone with the fault";
    EXPECT_TRUE(registry.perform("Send:"));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(platform.alerts->shown.size(), 2u);
    // An action that is never unavailable keeps whatever tooltip it has.
    EXPECT_EQ(registry.state("copyAll:").toolTip, std::nullopt);
}

// An action of the editor acts on whichever editor is in front as it runs;
// with none in front it is greyed, and a key or a pick that reaches it
// anyway does nothing.
TEST(ActionRegistry, AnEditorsActionActsOnTheFrontEditorAndIsGreyedWithoutOne) {
    shelltest::PlainNoteEditor first;
    shelltest::PlainNoteEditor second;
    scrivloom::NotePane* front = nullptr;
    ActionRegistry registry({}, [&front] { return scrivloom::ActionContext{nullptr, front}; });
    QAction& redraw =
        registry.add("redraw:", ActionRules::onEditor(&scrivloom::NotePane::refreshHighlighting));
    registry.refresh();
    EXPECT_FALSE(redraw.isEnabled());
    EXPECT_TRUE(registry.perform("redraw:"));

    front = &first;
    registry.refresh();
    EXPECT_TRUE(redraw.isEnabled());
    redraw.trigger();
    front = &second;
    EXPECT_TRUE(registry.perform("redraw:"));
    EXPECT_EQ(first.highlightingRefreshes, 1);
    EXPECT_EQ(second.highlightingRefreshes, 1);
}

// The items are kept current with no menu opening: a check mark follows its
// setting as it changes, an action that ran brings the others up to date,
// and an item made elsewhere follows the action it names.
TEST(ActionRegistry, ItemsFollowTheirSettingsAndWhatAnActionChanged) {
    const scrivloom::BoolSetting setting("ActionRegistryTestMark");
    setting.remove();
    bool possible = false;
    ActionRegistry registry;
    QAction& mark = registry.add("mark:", ActionRules::doing([] {}).checkedBy(setting));
    QAction& later = registry.add("later:", ActionRules::doing([] {}).enabledWhile([&] { return possible; }));
    registry.add("allow:", ActionRules::doing([&] { possible = true; }));
    QAction scriptItem;
    scriptItem.setObjectName(QStringLiteral("later:"));
    registry.follow(scriptItem);
    registry.refresh();
    EXPECT_FALSE(mark.isChecked());
    EXPECT_FALSE(later.isEnabled());
    EXPECT_FALSE(scriptItem.isEnabled());

    setting.set(true);
    EXPECT_TRUE(mark.isChecked());
    ASSERT_TRUE(registry.perform("allow:"));
    EXPECT_TRUE(later.isEnabled());
    EXPECT_TRUE(scriptItem.isEnabled());
    setting.remove();
    EXPECT_FALSE(mark.isChecked());
}

TEST(ActionRegistryDeathTest, ASelectorAddedTwiceIsAProgrammingError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ActionRegistry registry;
            registry.add("copyAll:", ActionRules::doing([] {}));
            registry.add("copyAll:", ActionRules::doing([] {}));
        },
        "added twice");
}

// A request reaches its action whole (its text, its entry's name, where its
// result goes), and what became of it comes back from the call: the caller
// learns whether a run started without watching the runner. A request whose
// result goes elsewhere than the note is refused by its own rules.
TEST(ActionRegistry, ARequestReachesItsActionAndItsOutcomeComesBack) {
    shelltest::RecordingPlatform platform;
    const QString held = QStringLiteral("The note is held.");
    ActionRegistry registry(
        {[&](const RunRequest& request) { return request.isOutside() ? std::nullopt : std::optional(held); },
         {}});
    std::vector<RunRequest> received;
    int others = 0;
    registry.add("Sort:", ActionRules::running([&](const RunRequest& request) {
                              received.push_back(request);
                              return true;
                          }).startingRun());
    registry.add("runScriptTuple:", ActionRules::running([&](const RunRequest& request) {
                     received.push_back(request);
                     return request.name == QStringLiteral("tidy");
                 }));
    registry.add("copyAll:", ActionRules::doing([&] { ++others; }));
    const scrivloom::CommandItem sort{QStringLiteral("Sort"), "Sort:", 0, std::nullopt, QStringLiteral("s")};
    const scrivloom::CommandItem gone{QStringLiteral("gone"), "runScriptTuple:", 0, std::nullopt,
                                      QStringLiteral("g")};
    const struct {
        const char* name;
        RunRequest request;
        RunOutcome outcome;
        std::size_t received;
        std::size_t alerts;
    } rows[] = {
        {"a run for the held note", RunRequest::forNote("Sort:"), RunOutcome::Refused, 0, 1},
        {"a run for outside text", RunRequest::forOutsideText(sort, QStringLiteral("text"), true),
         RunOutcome::RunStarted, 1, 0},
        {"a script that is gone", RunRequest::forNote("runScriptTuple:", QStringLiteral("gone")),
         RunOutcome::NoRun, 1, 0},
        {"a script for outside text", RunRequest::forOutsideText(gone, QStringLiteral("text"), false),
         RunOutcome::NoRun, 1, 0},
        {"one of the application's own", RunRequest::forNote("copyAll:"), RunOutcome::NoRun, 0, 0},
        {"no such action", RunRequest::forNote("noSuchThing:"), RunOutcome::NoAction, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        received.clear();
        platform.alerts->shown.clear();

        EXPECT_EQ(registry.perform(row.request), row.outcome);

        ASSERT_EQ(received.size(), row.received);
        if (!received.empty()) {
            EXPECT_EQ(received.front().input, row.request.input);
            EXPECT_EQ(received.front().name, row.request.name);
            EXPECT_EQ(received.front().result, row.request.result);
        }
        EXPECT_EQ(platform.alerts->shown.size(), row.alerts);
    }
    EXPECT_EQ(others, 1);
    // A menu item asks for the note, with the note's rules.
    received.clear();
    registry.action("runScriptTuple:")->trigger();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_FALSE(received.front().input);
    EXPECT_EQ(received.front().result, scrivloom::ResultPlace::Note);
}

}  // namespace
