#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"

namespace scrivloom {

// The application's settings, one accessor per key. Every setting lives in
// the shared settings file of platform::UserDefaults (registered values from
// the "Defaults" resource under what the user changed); this header is the
// only place in the application that spells a key. A setting reads the way
// the typed getters of UserDefaults read (a stored true reads as integer 1,
// the string "12" as integer 12, see PlistConversions.h), so the file that
// users already have keeps its meaning.
//
// Each accessor answers a small value that names the key in one settings
// store: the shared one unless another is given (the note's storage takes
// its store from its environment, so that tests give it a file of their
// own; the default argument stands for the shared store). The value is cheap to make, is not kept, and is
// safe to use from any thread the store is (every thread). "Absent" below says what a key reads as when it is
// neither stored nor registered; "registered" gives the value the "Defaults" resource holds.

// What every setting can do, whatever its type.
class Setting {
public:
    // A setting of the shared store, looked up at every use, so a setting
    // kept across a reset of the shared store reaches the new one.
    explicit Setting(std::string key) : key_(std::move(key)) {}
    Setting(std::string key, platform::UserDefaults& store) : key_(std::move(key)), store_(&store) {}

    // The key as it is stored in the file.
    const std::string& key() const { return key_; }
    // The value stored or registered under the key, of whatever type it is;
    // nothing when there is none.
    std::optional<platform::PlistValue> object() const { return store().objectForKey(key_); }
    // Takes the user's value away, so the registered one (if any) shows again.
    void remove() const { store().removeObject(key_); }
    // Runs `callback` after every change of this setting, for as long as the
    // token is kept (see UserDefaults::observe).
    [[nodiscard]] platform::UserDefaults::ObservationToken observe(std::function<void()> callback) const {
        return store().observe(key_, std::move(callback));
    }

protected:
    platform::UserDefaults& store() const {
        return store_ != nullptr ? *store_ : platform::UserDefaults::standard();
    }

private:
    std::string key_;
    platform::UserDefaults* store_ = nullptr;
};

class BoolSetting : public Setting {
public:
    using Setting::Setting;
    bool get() const { return store().boolForKey(key()); }
    void set(bool value) const { store().setBool(value, key()); }
};

class IntegerSetting : public Setting {
public:
    using Setting::Setting;
    std::int64_t get() const { return store().integerForKey(key()); }
    void set(std::int64_t value) const { store().setInteger(value, key()); }
    // Stores at once but writes the file later, off the caller's thread
    // (see UserDefaults::setValueSavingLater).
    void setSavingLater(std::int64_t value) const {
        store().setValueSavingLater(platform::PlistValue(value), key());
    }
};

class DoubleSetting : public Setting {
public:
    using Setting::Setting;
    double get() const { return store().doubleForKey(key()); }
    void set(double value) const { store().setDouble(value, key()); }
};

class StringSetting : public Setting {
public:
    using Setting::Setting;
    // The text stored, or a number as its decimal text; nothing when absent
    // or of another type.
    std::optional<std::string> get() const { return store().stringForKey(key()); }
    void set(const std::string& value) const { store().setString(value, key()); }
};

// A setting whose value is a structure (a date, a dictionary) or whose type
// the reader checks itself; read it with object().
class ValueSetting : public Setting {
public:
    using Setting::Setting;
    void set(const platform::PlistValue& value) const { store().setValue(value, key()); }
};

namespace settings {

// ----- Commands

// How often the command with this title (or the other application's service
// of this name) has run; the catalogue orders by it. Absent: 0.
IntegerSetting commandRunCount(const std::string& title);
// The characters last typed into "Trim Characters Per Line". Absent: nothing.
StringSetting trimCharacters();
// The characters last typed into "Trim Leading Characters Per Line". Absent: nothing.
StringSetting leadingTrimCharacters();
// The characters last typed into "Trim Trailing Characters Per Line". Absent: nothing.
StringSetting trailingTrimCharacters();
// The text last typed into the prompt that puts text before each line. Absent: nothing.
StringSetting prependText();
// The text last typed into the prompt that puts text after each line. Absent: nothing.
StringSetting appendText();
// The search text last typed into the commands that keep or drop matching lines. Absent: nothing.
StringSetting keepText();
// The wrap width of the word and character wraps, as decimal text. Absent: nothing (80 applies).
StringSetting wrapLength();
// The wrap width of the comment-aware wrap, as decimal text. Absent: nothing (80 applies).
StringSetting codeCommentWrapLength();
// Line numbering starts at 0 when this reads exactly 1 (a stored true does), else at 1. Absent: 0.
IntegerSetting numberLinesFromZero();
// The shell command last typed into the shell-command prompt. Absent: nothing.
StringSetting shellCommand();
// The seconds a shell command may run before it is stopped; 0 or less: 300. Absent: 0.
IntegerSetting shellCommandTimeout();
// The seconds a user script may run before it is stopped; 0 or less: 10. Absent: 0.
DoubleSetting scriptTimeLimit();

// ----- The note and its sync (editor storage)

// The path of the note file chosen by the user; empty or absent: the
// application folder's note. Absent: nothing.
StringSetting customFilePath(platform::UserDefaults& store = platform::UserDefaults::standard());
// The note is kept in step through the sync folder. Registered: false.
BoolSetting userSyncEnabled(platform::UserDefaults& store = platform::UserDefaults::standard());
// The sync folder's path. Absent: nothing.
StringSetting syncFolderPath(platform::UserDefaults& store = platform::UserDefaults::standard());
// The modification date of the synced record the note last matched (a date). Absent: nothing.
ValueSetting lastKnownTextRecordDate(platform::UserDefaults& store = platform::UserDefaults::standard());
// The change tag of the synced record the note last matched. Absent: nothing.
StringSetting lastKnownTextRecordChangeTag(
    platform::UserDefaults& store = platform::UserDefaults::standard());
// The change counter of the synced record the note last matched. Absent: nothing.
IntegerSetting lastKnownTextRecordChangeCounter(
    platform::UserDefaults& store = platform::UserDefaults::standard());
// The digest of the text the note last matched in the sync folder. Absent: nothing.
StringSetting lastKnownTextRecordDigest(platform::UserDefaults& store = platform::UserDefaults::standard());
// The digests of the last texts pulled from the sync folder into the note,
// separated by spaces, latest last. Absent: none.
StringSetting pulledTextDigests(platform::UserDefaults& store = platform::UserDefaults::standard());
// Set while the note file that took the last known record's text is one a
// start made afresh where it was missing, a record being known (a share not
// mounted yet, a folder renamed away): the note it stood in for may come
// back with an older text. It holds the digest of the text known when the
// note was made afresh ("" when none). Absent: nothing.
StringSetting lastKnownTextBeforeNoteMadeAfresh(
    platform::UserDefaults& store = platform::UserDefaults::standard());
// The note changed since its last upload to the sync folder. Absent: false.
BoolSetting textChangedSinceUpload(platform::UserDefaults& store = platform::UserDefaults::standard());
// The texts kept beside the note (or elsewhere) that no window on the screen
// has said where they are yet: a list of dictionaries (UntoldKeptTexts.h).
// Absent: none.
ValueSetting keptTextsNotTold(platform::UserDefaults& store = platform::UserDefaults::standard());

// ----- Editor view options (View menu, preferences)

// Long lines run on past the right edge instead of wrapping. Registered: false.
BoolSetting doesNotWrapLines();
// The line-number ruler shows beside the note. Registered: false.
BoolSetting showsLineNumbers();
// Spaces, tabs and line ends are drawn as visible marks. Registered: false.
BoolSetting showsInvisibleCharacters();
// Links in the note are detected and clickable (the window's link button too). Registered: false.
BoolSetting linkMode();
// The note's font size in points; 0 or absent: the built-in size. Registered: 16.
DoubleSetting baseFontSize();

// ----- Main window

// The window floats above other windows. Registered: false.
BoolSetting floatWindow();
// The info side panel is collapsed. Registered: false.
BoolSetting hideSideBar();
// The items of the toolbar with this identifier as the user arranged them (a
// list of item identifiers). Absent: nothing (the toolbar's own items).
ValueSetting toolbarConfiguration(const std::string& toolbarIdentifier);

// ----- Application behaviour (General preferences)

// What a command's result does: 0 replace, 1 copy, 2 insert after, 3 insert before. Registered: 0.
IntegerSetting defaultAction();
// No sound plays when a command fails. Registered: false.
BoolSetting disableSoundEffects();
// The editor window comes forward when the application is activated. Registered: true.
BoolSetting showOnActivate();
// The editor window hides when the application is deactivated. Registered: false.
BoolSetting hideOnDeactivate();
// The appearance: "light", "dark", anything else the system's. Registered: "system".
StringSetting color();
// The number of the application icon chosen in the preferences. Registered: 1.
IntegerSetting appIconIndex();
// Other applications' services are gathered and offered as commands. Registered: false.
BoolSetting offerThirdPartyServices();
// The hot key that shows the editor window (a stored shortcut). Absent: no hot key.
ValueSetting showShortcut();
// The hot key that captures text from the screen (a stored shortcut). Absent: no hot key.
ValueSetting takeScreenshotShortcut();
// The hot key that runs a command on the clipboard (a stored shortcut). Absent: no hot key.
ValueSetting transformClipboardShortcut();

// ----- Launch, updates and telemetry

// How many launches have been counted; 0 means the next is the first. Absent: 0.
IntegerSetting launchCount();
// Where the first launch's notice goes; empty: no notice is sent. Registered: "".
StringSetting firstLaunchNoticeURL();
// The appcast the update check reads; empty: updates come from the package manager. Registered: "".
StringSetting updateFeedURL();
// The address telemetry sends its logs to; empty: kept here. Registered: "".
ValueSetting telemetryIngestionURL();
// The address of the telemetry service's developer endpoint; empty: kept here. Registered: "".
ValueSetting telemetryDevOzederiroURL();

// ----- Capture and transcription (preferences, review sheet)

// The language code text recognition uses; empty or absent: "en-US". Absent: nothing.
StringSetting ocrLanguage();
// The language code speech transcription uses; empty or absent: "en-US". Absent: nothing.
StringSetting audioLanguage();
// Text recognition keeps the picture's layout (and the review sheet does not wrap). Absent: false.
BoolSetting useVisualOCR();
// The review sheet shows a transcript's timestamps. Absent: false.
BoolSetting showTranscriptionTimestamps();
// The seconds a transcript's timestamps group by; -1: each segment. Absent: 0.
IntegerSetting timestampGroupingInterval();

// ----- Integrations

// The query item names the URL cleaner removes (a dictionary). Absent: nothing.
ValueSetting queryItemChoices();
// The DevTools port of Google Chrome; 0 or absent: not set yet. Absent: 0.
IntegerSetting chromeDevToolsPort();
// The Google Chrome port that last did not answer; absent once one answered. Absent: 0.
IntegerSetting chromeDevToolsPortUnanswered();
// The DevTools port of Brave Browser; 0 or absent: not set yet. Absent: 0.
IntegerSetting braveDevToolsPort();
// The Brave Browser port that last did not answer; absent once one answered. Absent: 0.
IntegerSetting braveDevToolsPortUnanswered();

// ----- AI

// A service key left from before keys moved to the keychain; moved there on first read. Absent: nothing.
StringSetting parleyKey();
// The chat-completion service's host; empty or absent: the service's own. Absent: nothing.
StringSetting parleyHost();

}  // namespace settings

}  // namespace scrivloom
