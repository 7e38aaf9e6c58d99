#include "Application/Editor/UntoldKeptTexts.h"

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "Application/Commands/Settings.h"

namespace scrivloom {
namespace {

using Kind = KeptNoteText::Kind;

constexpr std::array<std::pair<Kind, const char*>, 5> kKindNames = {{
    {Kind::Unreadable, "unreadable"},
    {Kind::UnsentChanges, "unsentChanges"},
    {Kind::ReplacedRecord, "replacedRecord"},
    {Kind::ReplacedPulledText, "replacedPulledText"},
    {Kind::NotSaved, "notSaved"},
}};

// The list is read, changed and stored again as one step: keeps come from
// the note's writer and the store's queue, and tellings from the main thread.
std::mutex& listMutex() {
    static std::mutex mutex;
    return mutex;
}

const char* nameOf(Kind kind) {
    for (const auto& [each, name] : kKindNames) {
        if (each == kind) {
            return name;
        }
    }
    return "";
}

std::optional<Kind> kindNamed(const std::string& name) {
    for (const auto& [kind, each] : kKindNames) {
        if (name == each) {
            return kind;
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

void rememberUntold(platform::UserDefaults& settings, const KeptNoteText& kept) {
    std::lock_guard lock(listMutex());
    platform::PlistArray list = storedList(settings);
    list.push_back(entryOf(kept));
    store(settings, list);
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
        std::error_code status;
        const std::optional<KeptNoteText> kept = keptTextOf(entry);
        if (kept && std::filesystem::exists(kept->keptIn, status)) {
            untold.push_back(*kept);
            left.push_back(entry);
        }
    }
    if (left.size() != list.size()) {
        store(settings, left);
    }
    return untold;
}

}  // namespace scrivloom
