/*
 * Maps each setting accessor to the exact key string stored in the settings file, building a fresh
 * typed Setting wrapper on every call, with nothing cached. Accessors without a store argument
 * make wrappers that look up the shared store at each use. Those taking a store keep a pointer to
 * it, so that store must outlive the wrapper. commandRunCount and toolbarConfiguration build their
 * keys from the caller's text; every other key is fixed.
 */
#include "Application/Commands/Settings.h"

namespace scrivloom::settings {

// The key is "command_run_" followed by the title exactly as given, so "Sort Ascending" reads
// "command_run_Sort Ascending". Commands sharing a title share one count, and a renamed command
// starts again from 0.
IntegerSetting commandRunCount(const std::string& title) {
    return IntegerSetting("command_run_" + title);
}

StringSetting trimCharacters() {
    return StringSetting("defaultTrimChars");
}

StringSetting leadingTrimCharacters() {
    return StringSetting("defaultLeadingTrimChars");
}

StringSetting trailingTrimCharacters() {
    return StringSetting("defaultTrailingTrimChars");
}

StringSetting prependText() {
    return StringSetting("defaultPrependText");
}

StringSetting appendText() {
    return StringSetting("defaultAppendText");
}

StringSetting keepText() {
    return StringSetting("defaultKeepText");
}

// Both wrap widths are StringSetting although they hold numbers, so get() answers text such as
// "72" (or a stored number as decimal text), which the caller must parse.
StringSetting wrapLength() {
    return StringSetting("defaultWrapLength");
}

StringSetting codeCommentWrapLength() {
    return StringSetting("defaultCodeCommentWrapLength");
}

// This is an IntegerSetting rather than a BoolSetting so that a stored true reads as 1, the one
// value that means numbering from zero.
IntegerSetting numberLinesFromZero() {
    return IntegerSetting("numberLinesFromZero");
}

StringSetting shellCommand() {
    return StringSetting("defaultShellCommand");
}

IntegerSetting shellCommandTimeout() {
    return IntegerSetting("shellCommandTimeout");
}

DoubleSetting scriptTimeLimit() {
    return DoubleSetting("scriptTimeLimit");
}

// The store is kept by pointer inside the returned Setting, so every read and write goes to that
// store and never to the shared one.
StringSetting customFilePath(platform::UserDefaults& store) {
    return StringSetting("customFilePath", store);
}

BoolSetting userSyncEnabled(platform::UserDefaults& store) {
    return BoolSetting("userSyncEnabled", store);
}

StringSetting syncFolderPath(platform::UserDefaults& store) {
    return StringSetting("syncFolderPath", store);
}

// The date has no typed getter; readers call object() and check the value's type themselves.
ValueSetting lastKnownTextRecordDate(platform::UserDefaults& store) {
    return ValueSetting("lastKnownTextRecordDate", store);
}

StringSetting lastKnownTextRecordChangeTag(platform::UserDefaults& store) {
    return StringSetting("lastKnownTextRecordChangeTag", store);
}

IntegerSetting lastKnownTextRecordChangeCounter(platform::UserDefaults& store) {
    return IntegerSetting("lastKnownTextRecordChangeCounter", store);
}

StringSetting lastKnownTextRecordDigest(platform::UserDefaults& store) {
    return StringSetting("lastKnownTextRecordDigest", store);
}

// All digests live in one string; readers split it on spaces, and a writer has to read, extend and
// set the whole string again.
StringSetting pulledTextDigests(platform::UserDefaults& store) {
    return StringSetting("pulledTextDigests", store);
}

StringSetting lastKnownTextBeforeNoteMadeAfresh(platform::UserDefaults& store) {
    return StringSetting("lastKnownTextBeforeNoteMadeAfresh", store);
}

BoolSetting textChangedSinceUpload(platform::UserDefaults& store) {
    return BoolSetting("textChangedSinceUpload", store);
}

ValueSetting keptTextsNotTold(platform::UserDefaults& store) {
    return ValueSetting("keptTextsNotTold", store);
}

BoolSetting doesNotWrapLines() {
    return BoolSetting("doesNotWrapLines");
}

BoolSetting showsLineNumbers() {
    return BoolSetting("showsLineNumbers");
}

BoolSetting showsInvisibleCharacters() {
    return BoolSetting("showsInvisibleCharacters");
}

BoolSetting linkMode() {
    return BoolSetting("linkMode");
}

DoubleSetting baseFontSize() {
    return DoubleSetting("baseFontSize");
}

// The key begins with a capital letter, unlike the accessor's name. Keys match exactly, so
// changing this spelling would stop the choice users already stored from being read.
BoolSetting floatWindow() {
    return BoolSetting("FloatWindow");
}

BoolSetting hideSideBar() {
    return BoolSetting("hideSideBar");
}

IntegerSetting defaultAction() {
    return IntegerSetting("defaultAction");
}

BoolSetting disableSoundEffects() {
    return BoolSetting("disableSoundEffects");
}

BoolSetting showOnActivate() {
    return BoolSetting("showOnActivate");
}

BoolSetting hideOnDeactivate() {
    return BoolSetting("hideOnDeactivate");
}

StringSetting color() {
    return StringSetting("color");
}

IntegerSetting appIconIndex() {
    return IntegerSetting("appIconIndex");
}

BoolSetting offerThirdPartyServices() {
    return BoolSetting("offerThirdPartyServices");
}

// The shortcut keys, like launchCount's, keep a "k" prefix in the file; this spelling must stay as
// it is for stored hot keys to be found.
ValueSetting showShortcut() {
    return ValueSetting("kShowShortcut");
}

ValueSetting takeScreenshotShortcut() {
    return ValueSetting("kTakeScreenshot");
}

ValueSetting transformClipboardShortcut() {
    return ValueSetting("kTransformClipboard");
}

IntegerSetting launchCount() {
    return IntegerSetting("kLaunchCount");
}

StringSetting firstLaunchNoticeURL() {
    return StringSetting("firstLaunchNoticeURL");
}

StringSetting updateFeedURL() {
    return StringSetting("updateFeedURL");
}

// Both telemetry addresses are ValueSetting even though their registered values are strings, so
// the reader checks the type through object().
ValueSetting telemetryIngestionURL() {
    return ValueSetting("telemetryIngestionURL");
}

ValueSetting telemetryDevOzederiroURL() {
    return ValueSetting("telemetryDevOzederiroURL");
}

StringSetting ocrLanguage() {
    return StringSetting("ocrLanguage");
}

StringSetting audioLanguage() {
    return StringSetting("audioLanguage");
}

BoolSetting useVisualOCR() {
    return BoolSetting("useVisualOCR");
}

BoolSetting showTranscriptionTimestamps() {
    return BoolSetting("showTranscriptionTimestamps");
}

IntegerSetting timestampGroupingInterval() {
    return IntegerSetting("timestampGroupingInterval");
}

ValueSetting queryItemChoices() {
    return ValueSetting("queryItemChoices");
}

IntegerSetting chromeDevToolsPort() {
    return IntegerSetting("chromeDevToolsPort");
}

// The port that did not answer has a key of its own beside chromeDevToolsPort, so both can be held
// at once.
IntegerSetting chromeDevToolsPortUnanswered() {
    return IntegerSetting("chromeDevToolsPortUnanswered");
}

IntegerSetting braveDevToolsPort() {
    return IntegerSetting("braveDevToolsPort");
}

IntegerSetting braveDevToolsPortUnanswered() {
    return IntegerSetting("braveDevToolsPortUnanswered");
}

StringSetting parleyKey() {
    return StringSetting("parleyKey");
}

StringSetting parleyHost() {
    return StringSetting("parleyHost");
}

// The key is "ToolbarConfiguration", then one space, then the identifier, so identifier "Main"
// reads "ToolbarConfiguration Main".
ValueSetting toolbarConfiguration(const std::string& toolbarIdentifier) {
    return ValueSetting("ToolbarConfiguration " + toolbarIdentifier);
}

}  // namespace scrivloom::settings
