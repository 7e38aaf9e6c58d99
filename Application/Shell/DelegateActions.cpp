/*
 * Fills the delegate's action table, which perform() and validateMenuItem() then answer from by
 * selector. Each action pairs what it does with the rules of its menu item: enabled, checked,
 * title or availability. The actions marked startingRun() hand a command to the runner. The rest
 * act on the delegate, the palette or the outside-request handler directly. addCommandActions
 * skips any selector that already has an action, so addApplicationActions has to run before it for
 * those rows to keep the delegate's own behaviour.
 */
#include <QUrl>

#include "Application/Commands/PasteAroundLines.h"
#include "Application/Commands/Settings.h"
#include "Application/Editor/CustomLinks.h"
#include "Application/Integrations/ServiceCommands.h"
#include "Application/Shell/ActionTable.h"
#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/CommandPalette.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/Selectors.h"
#include "Application/Shell/UnavailableHere.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Foundation/Paths.h"

namespace scrivloom {

namespace {

// Turns the Latin-1 address into a URL and hands it to the workspace. Whether a page opens is not
// checked.
void openPage(const char* address) {
    platform::Workspace::shared().openURL(QUrl(QString::fromLatin1(address)));
}

// The rule that asks, each time, whether the target of `selector` is here;
// `selector` outlives the rule.
std::function<std::optional<QString>()> unavailableHere(std::string_view selector) {
    // Captures the view itself, not a copy of its characters. Each call asks whyUnavailableHere
    // again, so the answer follows what is present at that moment.
    return [selector] { return whyUnavailableHere(selector); };
}

}  // namespace

const char* const AppDelegate::kHelpPage = "https://scrivloom.org/help";
const char* const AppDelegate::kAcknowledgementsPage = "https://scrivloom.org/acknowledgements";

void AppDelegate::addCommandActions() {
    for (const Action& row : actionTable()) {
        // A row whose item performs one of the application's own actions
        // (added first) only counts its command and offers it in the palette.
        if (actions_->action(row.selector) == nullptr) {
            // Captures the row by reference, so the entry returned by actionTable() has to outlive
            // the action. Each press builds a new command from the row and reports it with the
            // row's kind.
            actions_->add(row.selector, ActionRules::doing([this, &row] {
                                            runner_->runCommand(row.makeCommand(), row.kind);
                                        })
                                            .unavailableWhile(unavailableHere(row.selector))
                                            .startingRun());
        }
    }
    // A run of its own, so that it has its own history entry instead of
    // rewriting the entry of whichever run came before.
    for (const auto& [selector, place] : {std::pair{selectors::kPasteAfterEachLine, LinePlace::After},
                                          std::pair{selectors::kPasteBeforeEachLine, LinePlace::Before}}) {
        // The init-capture copies the place into the lambda, so each of the two actions keeps its
        // own.
        actions_->add(selector, ActionRules::doing([this, place = place] {
                                    // With no text on the pasteboard nothing runs at all.
                                    // AlwaysQuiet passes the output on as it came and never raises
                                    // an alert.
                                    if (const auto clipboard = platform::Pasteboard::general().string()) {
                                        runner_->runCommand(
                                            std::make_shared<ZPasteAroundLines>(*clipboard, place),
                                            CompletionKind::AlwaysQuiet);
                                    }
                                }).startingRun());
    }
    // Enabled only once a command has run. The title then becomes "Repeat " followed by the
    // command's name.
    actions_->add(selectors::kRepeatLastCommand,
                  ActionRules::doing([this] { runner_->repeatLastCommand(); })
                      .enabledWhile([this] { return runner_->lastCommand() != nullptr; })
                      .titled([this]() -> std::optional<QString> {
                          if (!runner_->lastCommand()) {
                              // Before the first run there is no title of its own to give.
                              return std::nullopt;
                          }
                          return QStringLiteral("Repeat ") + runner_->lastCommand()->name();
                      })
                      .startingRun());
    actions_->add(selectors::kRunThirdPartyService,
                  ActionRules::doing([this] {
                      // The service name comes from the palette's current command tuple when it
                      // has one. Without one, the command runs with the name it was built with.
                      auto command = std::make_shared<ZRunThirdPartyService>();
                      if (const auto& theCommandTuple = palette_->theCommandTuple()) {
                          command->thirdPartyServiceName = theCommandTuple->name;
                      }
                      runner_->runCommand(std::move(command), CompletionKind::SuccessOnly);
                  }).startingRun());
}

void AppDelegate::addApplicationActions() {
    actions_->add(selectors::kCopyAll, ActionRules::doing([this] { copyAll(); }));
    actions_->add(selectors::kExportText, ActionRules::doing([this] { exportText(); }));
    // The check is inverted because the setting stores the opposite: wrap is checked while
    // doesNotWrapLines is false.
    actions_->add(selectors::kToggleWrapLines,
                  ActionRules::doing([this] { toggleWrapLines(); }).checkedWhile([] {
                      return !settings::doesNotWrapLines().get();
                  }));
    actions_->add(selectors::kToggleLineNumbers,
                  ActionRules::doing([this] { toggleLineNumbers(); }).checkedWhile([] {
                      return settings::showsLineNumbers().get();
                  }));
    actions_->add(selectors::kToggleInvisibleCharacters,
                  ActionRules::doing([this] { toggleInvisibleCharacters(); }).checkedWhile([] {
                      return settings::showsInvisibleCharacters().get();
                  }));
    // Availability is asked anew each time, the same way as for the command rows.
    actions_->add(selectors::kExportToDrafts,
                  ActionRules::doing([this] {
                      exportToDrafts();
                  }).unavailableWhile(unavailableHere(selectors::kExportToDrafts)));
    actions_->add(selectors::kOpenAudioFile, ActionRules::doing([this] { openAudioFile(); }));
    actions_->add(selectors::kOpenImageFile, ActionRules::doing([this] { openImageFile(); }));
    actions_->add("showMainWindow:", ActionRules::doing([this] { showMainWindow(); }));
    actions_->add(selectors::kShowPreferencesWindow, ActionRules::doing([this] { showPreferencesWindow(); }));
    actions_->add(selectors::kAbout, ActionRules::doing([this] { about(); }));
    actions_->add(selectors::kQuickClipboardAction,
                  ActionRules::doing([this] { outside_->quickClipboardAction(); }));
    actions_->add(selectors::kQuickCommand, ActionRules::doing([this] { palette_->quickCommand(false); }));
    actions_->add(selectors::kQuickRunScript, ActionRules::doing([this] { palette_->quickCommand(true); }));
    actions_->add(selectors::kNewText, ActionRules::doing([this] { newText(); }));
    actions_->add("shortcutsDidChange", ActionRules::doing([this] { bindShortcuts(); }));
    actions_->add(selectors::kCheckForUpdates, ActionRules::doing([this] { checkForUpdates(); }));
    actions_->add(selectors::kShowPipelineEditor, ActionRules::doing([this] { showPipelineEditor(); }));
    actions_->add(selectors::kOpenScriptsFolder, ActionRules::doing([this] {
                      revealInFileManager(platform::FileManager::scriptsDirectory());
                  }));
    actions_->add(selectors::kRevealAppleVoiceMemos,
                  ActionRules::doing([this] {
                      revealInFileManager(voiceMemosRecordingsFolder());
                  }).unavailableWhile(unavailableHere(selectors::kRevealAppleVoiceMemos)));
    actions_->add(selectors::kRevealCustomLinksFile,
                  ActionRules::doing([this] { revealInFileManager(CustomLinks::fileURL()); }));
    actions_->add(selectors::kHelpMenuSelected, ActionRules::doing([] { openPage(kHelpPage); }));
    actions_->add(selectors::kAcknowledgementsSelected,
                  ActionRules::doing([] { openPage(kAcknowledgementsPage); }));
    // The ways of applying a result, in the order of their stored values.
    const char* const defaultActions[] = {selectors::kSetDefaultReplace, selectors::kSetDefaultCopy,
                                          selectors::kSetDefaultAppend, selectors::kSetDefaultPrepend};
    // The value is both the index into defaultActions and the number stored for the way of
    // applying a result. For example, value 2 sets and checks the append item, which is checked
    // while defaultAction() equals 2.
    for (int value = 0; value < 4; ++value) {
        actions_->add(defaultActions[value],
                      ActionRules::doing([this, value] { setDefaultAction(value); }).checkedWhile([value] {
                          return CommandRunner::defaultAction() == value;
                      }));
    }
}

// Both answers come from the table filled above, so a selector is known here only after its add
// call.
bool AppDelegate::perform(std::string_view selector) {
    return actions_->perform(selector);
}

MenuItemState AppDelegate::validateMenuItem(std::string_view selector) const {
    return actions_->state(selector);
}

}  // namespace scrivloom
