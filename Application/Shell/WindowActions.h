#pragma once

namespace scrivloom {

class ActionRegistry;
class CommandRunner;

// Adds to `actions` the actions of the front window (ActionRules::onWindow):
// link mode and floating (checked as their settings say), the info panel,
// the paragraph rearranging (not while a run under way would write its
// result under the table), saving and cancelling it (cancelling only while
// it is under way) and the command history (not over the table). `runner`
// outlives the actions.
void addWindowActions(ActionRegistry& actions, const CommandRunner& runner);

}  // namespace scrivloom
