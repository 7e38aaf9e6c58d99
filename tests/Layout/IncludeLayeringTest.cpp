#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/Layout/SourceFiles.h"

namespace {

namespace fs = std::filesystem;

// The one table of who may use whom. Layers run from the Qt-free core up to
// the application; a folder may include its own headers, any folder of a lower
// layer, and the folders of its own layer named in `alsoUses`. Anything else
// runs up or sideways and is refused. A new folder must be added here before
// its headers can be included.
struct Folder {
    std::string_view path;
    int layer;
    // No Qt header may be included: these libraries stay portable.
    bool qtFree;
    std::vector<std::string_view> alsoUses;
};

constexpr int kPlatformCore = 0;
constexpr int kPlatform = 1;
constexpr int kLibrary = 2;
constexpr int kApplication = 3;

const std::vector<Folder>& folders() {
    static const std::vector<Folder> table = {
        {"Platform/Foundation", kPlatformCore, true, {}},
        {"Platform/Text", kPlatform, false, {}},
        {"Platform/AppKit", kPlatform, false, {"Platform/Text"}},
        {"Platform/CloudKit", kPlatform, false, {}},
        {"Platform/Vision", kPlatform, false, {}},
        {"Platform/Speech", kPlatform, false, {}},
        {"Platform/WebKit", kPlatform, false, {}},
        {"Platform/JavaScript", kPlatform, false, {}},
        {"Damask", kLibrary, false, {}},
        {"Loom", kLibrary, false, {"Damask"}},
        {"Parley", kLibrary, true, {}},
        {"RUDERizorReporter", kLibrary, true, {}},
        {"ZedEzedid", kLibrary, true, {}},
        {"ZedEzedidAnalytics", kLibrary, true, {"ZedEzedid"}},
        {"ZedEzedidCrashes", kLibrary, true, {"ZedEzedid", "RUDERizorReporter"}},
        // Text in, text out: below every application folder, so that no
        // transform can reach settings, prompts or the shell.
        {"Application/Transforms", kLibrary, false, {}},
        {"Application/Commands", kApplication, false, {}},
        {"Application/Editor", kApplication, false, {"Application/Commands"}},
        {"Application/AI", kApplication, false, {"Application/Commands"}},
        {"Application/Markdown", kApplication, false, {"Application/Commands"}},
        {"Application/Pipelines", kApplication, false, {"Application/Commands", "Application/Editor"}},
        {"Application/Integrations", kApplication, false, {"Application/Commands", "Application/Editor"}},
        {"Application/Shell",
         kApplication,
         false,
         {"Application/Commands", "Application/Editor", "Application/AI", "Application/Markdown",
          "Application/Pipelines", "Application/Integrations"}},
        // The program's entry and the files generated beside it.
        {"Application", kApplication, false, {"Application/Shell"}},
    };
    return table;
}

// The folder of the table that holds `path` (the longest one that matches),
// or nothing for a path outside every folder of the table.
const Folder* folderOf(std::string_view path) {
    const Folder* found = nullptr;
    for (const Folder& folder : folders()) {
        const bool inside = path.size() > folder.path.size() && path.starts_with(folder.path) &&
                            path[folder.path.size()] == '/';
        if (inside && (found == nullptr || folder.path.size() > found->path.size())) {
            found = &folder;
        }
    }
    return found;
}

// Why the file at `from` may not include the header at `header` (both relative
// to the source root), or nothing when it may.
std::optional<std::string> refusal(std::string_view from, std::string_view header) {
    const Folder* source = folderOf(from);
    const Folder* target = folderOf(header);
    if (source == nullptr || target == nullptr) {
        return std::string("is not in the table of folders");
    }
    if (source == target || target->layer < source->layer) {
        return std::nullopt;
    }
    if (target->layer == source->layer &&
        std::find(source->alsoUses.begin(), source->alsoUses.end(), target->path) != source->alsoUses.end()) {
        return std::nullopt;
    }
    return std::string(target->layer > source->layer ? "runs up from " : "runs sideways from ") +
           std::string(source->path) + " to " + std::string(target->path);
}

// The folders at the root whose headers are included by their path from the
// root; an include naming one of them is checked against the table.
bool namesAFolderOfTheTree(std::string_view header) {
    for (const std::string_view root :
         {"Platform/", "Application/", "Damask/", "Loom/", "Parley/", "RUDERizorReporter/", "ZedEzedid"}) {
        if (header.starts_with(root)) {
            return true;
        }
    }
    return false;
}

struct Include {
    std::string header;
    int line;
    bool angled;
};

std::vector<Include> includesOf(const fs::path& file) {
    static const std::regex directive(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<Include> found;
    std::ifstream in(file);
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        std::smatch match;
        if (std::regex_search(text, match, directive)) {
            found.push_back({match[2].str(), line, match[1].str() == "<"});
        }
    }
    return found;
}

// Every C++ file of the product, relative to the source root; tests, benchmarks
// and fuzz programs may include anything.
std::vector<std::string> productFiles() {
    return layout::sourceFilesUnder({"Platform", "Application", "Damask", "Loom", "Parley",
                                     "RUDERizorReporter", "ZedEzedid", "ZedEzedidAnalytics",
                                     "ZedEzedidCrashes"});
}

TEST(IncludeLayering, TheRuleRefusesIncludesThatRunUpOrSidewaysAndAllowsTheRest) {
    struct Case {
        const char* from;
        const char* header;
        bool allowed;
    };
    const Case cases[] = {
        {"Application/Shell/Launch.cpp", "Platform/Foundation/Dispatch.h", true},
        {"Application/Shell/Launch.cpp", "Application/Editor/DataHelper.h", true},
        {"Application/Editor/DataHelper.cpp", "Application/Commands/Command.h", true},
        {"Loom/LoomView.cpp", "Damask/Attributes.h", true},
        {"ZedEzedidCrashes/Internals/Util/X.cpp", "RUDERizorReporter/ElfImage.h", true},
        {"Platform/Text/Lines.cpp", "Platform/Text/Graphemes.h", true},
        {"Application/Commands/WrapCommands.cpp", "Application/Transforms/TextWrapping.h", true},
        {"Application/Shell/PaletteRows.cpp", "Application/Transforms/TextStatistics.h", true},
        // Up a layer.
        {"Platform/Foundation/Dispatch.cpp", "Platform/Text/Lines.h", false},
        {"Platform/AppKit/Alert.cpp", "Damask/Attributes.h", false},
        {"Damask/Styles.cpp", "Application/Commands/Command.h", false},
        {"Platform/Foundation/Log.cpp", "Application/Shell/AppDelegate.h", false},
        {"Application/Transforms/TextWrapping.cpp", "Application/Commands/Settings.h", false},
        {"Application/Transforms/CaseConversion.cpp", "Application/Shell/ShellServices.h", false},
        // Sideways, against the direction the table gives.
        {"Damask/Styles.cpp", "Loom/LoomView.h", false},
        {"Application/Commands/Command.cpp", "Application/Shell/AppDelegate.h", false},
        {"Application/Editor/DataHelper.cpp", "Application/Integrations/OCRCapture.h", false},
        {"Platform/Text/Lines.cpp", "Platform/AppKit/Alert.h", false},
        {"ZedEzedid/ZEDEDebugger.cpp", "ZedEzedidCrashes/ZEDECrashes.h", false},
        // A folder the table does not know.
        {"Platform/Text/Lines.cpp", "Platform/Unknown/Thing.h", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!refusal(c.from, c.header).has_value(), c.allowed) << c.from << " -> " << c.header;
    }
}

TEST(IncludeLayering, EveryIncludeOfTheProductFollowsTheTable) {
    const std::vector<std::string> files = productFiles();
    ASSERT_GT(files.size(), 100u) << "the source tree was not found at " << SCRIVLOOM_SOURCE_DIR;
    for (const std::string& file : files) {
        ASSERT_NE(folderOf(file), nullptr) << file << " is in no folder of the table";
        for (const Include& include : includesOf(fs::path(SCRIVLOOM_SOURCE_DIR) / file)) {
            if (include.angled || !namesAFolderOfTheTree(include.header)) {
                continue;
            }
            const auto why = refusal(file, include.header);
            EXPECT_FALSE(why.has_value())
                << file << ":" << include.line << ": " << include.header << " " << why.value_or("");
        }
    }
}

TEST(IncludeLayering, QtFreeFoldersIncludeNoQtHeader) {
    const std::regex qtHeader(R"(^Q[A-Za-z]|^Qt[A-Za-z]*/)");
    for (const std::string& file : productFiles()) {
        const Folder* folder = folderOf(file);
        if (folder == nullptr || !folder->qtFree) {
            continue;
        }
        for (const Include& include : includesOf(fs::path(SCRIVLOOM_SOURCE_DIR) / file)) {
            EXPECT_FALSE(include.angled && std::regex_search(include.header, qtHeader))
                << file << ":" << include.line << ": <" << include.header << "> in a Qt-free folder";
        }
    }
}

}  // namespace
