#include "Application/Editor/UntoldKeptTexts.h"

#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "Application/Commands/Settings.h"
#include "Platform/Foundation/PrivateDirectory.h"

namespace scrivloom {
namespace {

using Kind = KeptNoteText::Kind;

// The list is read, changed and stored again as one step: keeps come from
// the note's writer and the store's queue, and tellings from the main thread.
std::mutex& listMutex() {
    static std::mutex mutex;
    return mutex;
}

// Each kind's name in the settings; "" for no kind. The switch names every
// kind, so a kind added without a name is a compiler warning, not a text
// the next start never tells.
const char* nameOf(Kind kind) {
    switch (kind) {
        case Kind::Unreadable:
            return "unreadable";
        case Kind::UnsentChanges:
            return "unsentChanges";
        case Kind::ReplacedRecord:
            return "replacedRecord";
        case Kind::ReplacedPulledText:
            return "replacedPulledText";
        case Kind::UnreadableRecord:
            return "unreadableRecord";
        case Kind::NotSaved:
            return "notSaved";
        case Kind::LinkedRecord:
            return "linkedRecord";
    }
    return "";
}

std::optional<Kind> kindNamed(const std::string& name) {
    // The kinds are numbered from 0 on, and nameOf names each of them.
    for (int number = 0; *nameOf(static_cast<Kind>(number)) != '\0'; ++number) {
        if (name == nameOf(static_cast<Kind>(number))) {
            return static_cast<Kind>(number);
        }
    }
    return std::nullopt;
}

platform::PlistValue entryOf(const KeptNoteText& kept) {
    return platform::PlistDict{{"file", kept.file.string()},
                               {"keptIn", kept.keptIn.string()},
                               {"why", kept.why},
                               {"kind", std::string(nameOf(kept.kind))}};
}

std::optional<KeptNoteText> keptTextOf(const platform::PlistValue& entry) {
    const auto* fields = entry.get<platform::PlistDict>();
    if (fields == nullptr) {
        return std::nullopt;
    }
    const auto field = [fields](const char* key) -> const std::string* {
        const auto found = fields->find(key);
        return found == fields->end() ? nullptr : found->second.get<std::string>();
    };
    const std::string* file = field("file");
    const std::string* keptIn = field("keptIn");
    const std::string* why = field("why");
    const std::string* kind = field("kind");
    if (file == nullptr || keptIn == nullptr || keptIn->empty() || kind == nullptr || !kindNamed(*kind)) {
        return std::nullopt;
    }
    return KeptNoteText{*file, *keptIn, why != nullptr ? *why : std::string(), *kindNamed(*kind)};
}

enum class Where {
    There,
    // Its folder is missing or cannot be looked into (a share not mounted
    // yet), or is one this run made afresh where it was missing (renamed
    // away): the file may be there once the folder is back.
    OutOfReach,
    // Its folder is there, and it is not: moved or removed, or never made
    // (the process ended between listing and writing it).
    Gone,
};

Where whereIs(const KeptNoteText& kept) {
    std::error_code status;
    const auto file = std::filesystem::symlink_status(kept.keptIn, status).type();
    if (!status && file != std::filesystem::file_type::not_found) {
        return Where::There;
    }
    if (status && status != std::errc::no_such_file_or_directory) {
        return Where::OutOfReach;
    }
    std::error_code folderStatus;
    const std::filesystem::path folder = kept.keptIn.parent_path();
    const bool isThere = std::filesystem::is_directory(folder, folderStatus) && !folderStatus;
    return isThere && !platform::madeByThisProcess(folder) ? Where::Gone : Where::OutOfReach;
}

platform::PlistArray storedList(platform::UserDefaults& settings) {
    const auto stored = settings::keptTextsNotTold(settings).object();
    const auto* list = stored ? stored->get<platform::PlistArray>() : nullptr;
    return list != nullptr ? *list : platform::PlistArray();
}

void store(platform::UserDefaults& settings, const platform::PlistArray& list) {
    if (list.empty()) {
        settings::keptTextsNotTold(settings).remove();
    } else {
        settings::keptTextsNotTold(settings).set(list);
    }
}

}  // namespace

bool rememberUntold(platform::UserDefaults& settings, const KeptNoteText& kept) {
    std::lock_guard lock(listMutex());
    platform::PlistArray list = storedList(settings);
    for (const platform::PlistValue& entry : list) {
        if (const std::optional<KeptNoteText> listed = keptTextOf(entry);
            listed && listed->keptIn == kept.keptIn) {
            return false;
        }
    }
    list.push_back(entryOf(kept));
    store(settings, list);
    return true;
}

void forgetUntold(platform::UserDefaults& settings, const KeptNoteText& kept) {
    std::lock_guard lock(listMutex());
    platform::PlistArray list = storedList(settings);
    const std::size_t before = list.size();
    std::erase_if(list, [&kept](const platform::PlistValue& entry) {
        const std::optional<KeptNoteText> listed = keptTextOf(entry);
        return !listed || listed->keptIn == kept.keptIn;
    });
    if (list.size() != before) {
        store(settings, list);
    }
}

std::vector<KeptNoteText> untoldKeptTexts(platform::UserDefaults& settings) {
    std::lock_guard lock(listMutex());
    const platform::PlistArray list = storedList(settings);
    platform::PlistArray left;
    std::vector<KeptNoteText> untold;
    for (const platform::PlistValue& entry : list) {
        const std::optional<KeptNoteText> kept = keptTextOf(entry);
        if (!kept) {
            continue;
        }
        switch (whereIs(*kept)) {
            case Where::There:
                untold.push_back(*kept);
                left.push_back(entry);
                break;
            case Where::OutOfReach:
                left.push_back(entry);
                break;
            case Where::Gone:
                break;
        }
    }
    if (left.size() != list.size()) {
        store(settings, left);
    }
    return untold;
}

}  // namespace scrivloom
