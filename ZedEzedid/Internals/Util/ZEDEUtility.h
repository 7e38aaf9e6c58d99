#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZedEzedid/Internals/Util/ZEDECoding.h"
#include "ZedEzedid/Internals/Util/ZEDETypes.h"

namespace zedezedid {

// Small operations shared by the telemetry client. All are class operations
// and may be called from any thread unless a comment says otherwise.
class ZEDEUtility {
public:
    // ---- Start string, target tokens, hashing, JSON, masking ----

    // The app secret of a start string of ";"-separated segments: a "linux="
    // segment when the string has one, else an "appsecret=" segment or a bare
    // secret. Segments with "target=", empty ones, and other platforms'
    // "name=value" segments are skipped. Nothing when no secret is found.
    static std::optional<std::string> appSecretFrom(const std::optional<std::string>& string);
    // The first non-empty "target=" segment without its "target=" text.
    static std::optional<std::string> transmissionTargetTokenFrom(const std::optional<std::string>& string);
    // The token's text before its first "-" (the whole token without one);
    // nothing when that is empty.
    static std::optional<std::string> targetKeyFromTargetToken(const std::optional<std::string>& token);
    // "o:" followed by the target key; nothing without a target key.
    static std::optional<std::string> iKeyFromTargetToken(const std::optional<std::string>& token);
    // SHA-256 of the string's UTF-8 bytes (up to a first NUL), as 64 lowercase
    // hexadecimal digits.
    static std::string sha256(const std::string& string);
    // The JSON re-written with indentation; the bytes as text when they are not
    // JSON; nothing for absent data.
    static std::optional<std::string> prettyPrintJson(const std::optional<Data>& data);
    // Every match of `pattern` (case-insensitive) replaced by `replacement`,
    // which may refer to groups as $1. A pattern that does not compile gives
    // nothing and one Error line.
    static std::optional<std::string> obfuscateString(const std::optional<std::string>& string,
                                                      const std::string& pattern,
                                                      const std::string& replacement);

    // ---- Dates ----

    // The current time. Follows the provider installed by setNowProvider (tests
    // tie it to their manual clock); the system clock otherwise.
    static Date now();
    static void setNowProvider(std::function<Date()> provider);
    // Milliseconds since 1970-01-01 UTC, fraction kept.
    static double nowInMilliseconds();
    // "yyyy-MM-ddTHH:mm:ss.SSSZ" in UTC, milliseconds truncated.
    static std::string dateToISO8601(Date date);
    // Reads exactly that form back; anything else, or a date the clock cannot
    // hold, gives nothing.
    static std::optional<Date> dateFromISO8601(const std::string& text);

    // ---- Application ----

    // What the application tells the telemetry client about itself. Until
    // something is registered the application counts as visible and no URL
    // can be opened.
    struct Application {
        std::function<bool()> isHidden;
        std::function<bool(const std::string& url)> openUrl;
        std::shared_ptr<void> object;
        std::shared_ptr<void> delegate;
    };
    static void registerApplication(Application application);
    // 99, "other": there is no store environment on this platform.
    static int currentAppEnvironment();
    // Signs of a test build handed out through a store: no such thing is
    // shipped with a Linux package, so both answer false.
    static bool hasEmbeddedMobileProvision();
    static bool isAppStoreReceiptSandbox();
    // 3 (unknown) inside an application extension or off the main thread;
    // else 2 when the application is hidden, 0 when not.
    static int applicationState();
    static int sharedAppState();
    static std::shared_ptr<void> sharedApp();
    static std::shared_ptr<void> sharedAppDelegate();
    // Asks the application to open `url` on the main queue and hands the
    // outcome to `handler` there; false when nothing can open URLs.
    static void sharedAppOpenUrl(const std::string& url, std::function<void(bool)> handler);

    // ---- The client's folder and files ----
    // Every file of the client lives below one folder:
    // $XDG_DATA_HOME/org.scrivloom.Scrivloom/org.scrivloom.ZedEzedid. It is
    // made (0700) the first time it is asked for and kept for the process.
    // Paths below it are given relative to it. Files are written 0600.
    static std::filesystem::path zedEzedidDirectoryURL();
    static std::optional<std::filesystem::path> fullURLForPathComponent(
        const std::optional<std::string>& component);
    static bool fileExistsForPathComponent(const std::string& component);
    // Writes `data` (nothing: an empty file) when the file is missing or
    // `forceOverwrite` is set, making its folder first; answers its path, also
    // for a file left as it was, or nothing (one Error line) when writing fails.
    static std::optional<std::filesystem::path> createFileAtPathComponent(
        const std::optional<std::string>& component, const std::optional<Data>& data, bool atomically,
        bool forceOverwrite);
    static std::optional<std::filesystem::path> createDirectoryForPathComponent(
        const std::optional<std::string>& component);
    static std::optional<Data> loadDataForPathComponent(const std::string& component);
    // The items of a folder below the client's folder; nothing (Debug line)
    // for an empty path or a folder that cannot be read.
    static std::optional<std::vector<std::filesystem::path>> contentsOfDirectory(
        const std::string& component);
    // Removes a file, or a folder with everything in it; false (Debug line)
    // when that fails.
    static bool deleteItemForPathComponent(const std::string& component);
    static bool deleteFileAtURL(const std::optional<std::filesystem::path>& path);
    // Makes the folder and the missing ones above it (0700).
    static bool createDirectoryAtURL(const std::optional<std::filesystem::path>& path);
    // Nothing on this platform backs up application data by itself: true.
    static bool disableBackupForDirectoryURL(const std::filesystem::path& path);

    // ---- Property validation ----

    // At most 20 string properties, keys and values cut to 125 UTF-16 units
    // (never inside a character); entries that are not strings are dropped,
    // empty keys skipped, each cut and the overflow logged as warnings
    // "<type> '<name>' : ...".
    static ZEDEStringDictionary validateProperties(const std::optional<ZEDEPropertyTree>& properties,
                                                   const std::string& logName, const std::string& type);

    // ---- Archiving and identity ----

    // The archive bytes of an object graph, or nothing (with one Error line)
    // when a class in it is not registered. Nothing for a null object.
    static std::optional<Data> archiveKeyedData(const std::shared_ptr<const ZEDECoding>& root);
    // The same for an array of objects as the root.
    template <typename T>
    static std::optional<Data> archiveKeyedArray(const std::vector<std::shared_ptr<T>>& roots) {
        std::vector<std::shared_ptr<const ZEDECoding>> objects(roots.begin(), roots.end());
        return archiveObjects(objects);
    }
    // The archive of one object in Base64, as the log store keeps it, made
    // without a copy of the archive in between.
    static std::optional<std::string> archiveKeyedBase64(const std::shared_ptr<const ZEDECoding>& root);
    // The root object, or null (with one Error line) for bytes that are not an
    // archive, an unknown class, nesting deeper than 64 levels or a value of
    // the wrong type. Null without a message for absent data.
    static std::shared_ptr<ZEDECoding> unarchiveKeyedData(const std::optional<Data>& data);
    template <typename T>
    static std::shared_ptr<T> unarchiveKeyedObject(const std::optional<Data>& data) {
        auto object = unarchiveKeyedData(data);
        auto typed = std::dynamic_pointer_cast<T>(object);
        if (object && !typed) {
            logUnarchivingFailure(std::string("the root object is a ") + object->className());
        }
        return typed;
    }
    // The root array with every element of class T; nothing (one Error line)
    // otherwise.
    template <typename T>
    static std::optional<std::vector<std::shared_ptr<T>>> unarchiveKeyedArray(
        const std::optional<Data>& data) {
        auto objects = unarchiveObjects(data);
        if (!objects) {
            return std::nullopt;
        }
        std::vector<std::shared_ptr<T>> typed;
        for (auto& object : *objects) {
            auto element = std::dynamic_pointer_cast<T>(object);
            if (!element) {
                logUnarchivingFailure(std::string("an element of the root array is a ") +
                                      object->className());
                return std::nullopt;
            }
            typed.push_back(std::move(element));
        }
        return typed;
    }
    // Lets archives written under old class names decode as current classes.
    static void addMigrationClasses(const std::map<std::string, std::string>& oldToCurrent);

    // "zedezedid.linux" and "4.1.1", read from the identity record that the
    // program image carries in a section of its own.
    static std::string sdkName();
    static std::string sdkVersion();

private:
    static std::optional<Data> archiveObjects(const std::vector<std::shared_ptr<const ZEDECoding>>& roots);
    static std::optional<std::vector<std::shared_ptr<ZEDECoding>>> unarchiveObjects(
        const std::optional<Data>& data);
    static void logUnarchivingFailure(const std::string& reason);
};

}  // namespace zedezedid
