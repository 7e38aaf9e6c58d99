/*
 * Keeps the custom link rules. fileURL finds or creates the rules file, parse pairs its non-blank
 * lines into rules while rebuilding its text with invalid patterns marked, and load fills
 * customLinkRules from it and writes the rebuilt text back.
 */
#include "Application/Editor/CustomLinks.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "Application/Editor/TextFile.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Text/Lines.h"
#include "Platform/Text/RegularExpression.h"

namespace scrivloom {

std::vector<CustomLinks::Linker> customLinkRules;

namespace {

const QString kInvalidMark = QStringLiteral("REGEX IS INVALID!");

}  // namespace

std::string CustomLinks::fileURL() {
    const std::filesystem::path file =
        std::filesystem::path(platform::FileManager::applicationSupportDirectory()) / "CustomLinks.txt";
    std::error_code status;
    if (!std::filesystem::exists(file, status)) {
        // O_EXCL makes the open fail if the file appeared after the check, so an existing file is
        // never truncated.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
        }
    }
    return file.string();
}

CustomLinks::Parsed CustomLinks::parse(const QString& text) {
    Parsed parsed;
    std::optional<QString> pendingPattern;
    bool pendingIsInvalid = false;
    // A byte-order mark that an editor put before the first line would become
    // part of the first pattern, or a pattern line of its own, and shift every
    // pair after it.
    const QString body = text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    for (const QString& line : platform::splitAtNewlines(body)) {
        if (platform::trimmingWhitespaceAndNewlines(line).isEmpty()) {
            continue;
        }
        parsed.rewritten += line;
        // A line after a pattern is its template. After a pattern that did not compile, that line
        // is dropped along with it; either way, the next line starts a new pair.
        if (pendingPattern) {
            if (!pendingIsInvalid) {
                parsed.rules.push_back({*pendingPattern, line});
            }
            pendingIsInvalid = false;
            pendingPattern.reset();
        } else {
            pendingPattern = line;
            if (!platform::RegularExpression::make(line, platform::RegularExpression::CaseInsensitive)) {
                pendingIsInvalid = true;
                // The mark is not added twice, so a file rewritten on every load keeps one mark
                // for each bad pattern.
                if (!line.contains(kInvalidMark)) {
                    parsed.rewritten += u' ' + kInvalidMark;
                }
            }
        }
        parsed.rewritten += u'\n';
    }
    return parsed;
}

void CustomLinks::load() {
    // Cleared first, so a file that cannot be read leaves no rules from an earlier load.
    customLinkRules.clear();
    const std::filesystem::path file = fileURL();
    const TextFileRead read = readTextFile(file);
    if (!read.text) {
        return;
    }
    Parsed parsed = parse(*read.text);
    customLinkRules = std::move(parsed.rules);
    writeTextFileAtomically(file, parsed.rewritten);
}

}  // namespace scrivloom
