#include "Application/Shell/PaletteRows.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>
#include <iterator>

#include "Application/Commands/CommandTitles.h"
#include "Application/Commands/RunRecords.h"
#include "Application/Editor/Styles.h"
#include "Application/Integrations/ServiceCommands.h"
#include "Application/Pipelines/ZRunScript.h"
#include "Application/Shell/Selectors.h"
#include "Application/Transforms/StringExtensions.h"
#include "Damask/StringStyle.h"
#include "Damask/XMLStyleRule.h"

namespace scrivloom {

namespace {

QString escaped(QStringView text) {
    return text.toString().toHtmlEscaped();
}

// Text marked as matched keeps the row readable: the highlight colour is
// laid under the row's own text colour, so it is softened.
QColor queryBackgroundColor() {
    QColor color = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    color.setAlphaF(0.35f);
    return color;
}

}  // namespace

std::vector<CommandItem> scriptCommandItems(const std::vector<ScriptManager::JSScript>& scripts) {
    std::vector<CommandItem> items;
    items.reserve(scripts.size());
    for (const ScriptManager::JSScript& script : scripts) {
        const QString name = script.name();
        items.push_back({name, selectors::kRunScriptTuple, RunRecords::runCount(ZRunScript(script)),
                         QStringLiteral("JSFile"), QStringLiteral("script") + name});
    }
    return items;
}

std::vector<CommandItem> thirdPartyServiceItems(const std::vector<ServiceDeclaration>& services) {
    std::vector<CommandItem> items;
    for (const ServiceDeclaration& service : services) {
        // The counter a run of the filter raises: the one of a command that
        // carries the title as its service name.
        ZRunThirdPartyService counted;
        counted.thirdPartyServiceName = service.title;
        items.push_back({service.title, selectors::kRunThirdPartyService, RunRecords::runCount(counted),
                         service.image, QStringLiteral("service-") + service.title});
    }
    return items;
}

std::vector<CommandItem> sortedByRunCount(std::vector<CommandItem> items) {
    std::stable_sort(items.begin(), items.end(),
                     [](const CommandItem& a, const CommandItem& b) { return a.runCount > b.runCount; });
    return items;
}

std::optional<QString> paletteQuery(const QString& searchText) {
    const QString trimmed = searchText.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

std::vector<CommandItem> filteredItems(const std::vector<CommandItem>& items,
                                       const std::optional<QString>& query) {
    if (!query) {
        return items;
    }
    const QString needle = query->toLower();
    // A person who types a command's title, or a piece of it, means that
    // command: letters scattered through a more-run title must not put that
    // one first. Each band keeps the order it was given.
    std::vector<CommandItem> bands[3];
    // A row's "…" says only that its command asks first: the title typed
    // without it, or with three dots, still names that command. Answers the
    // band of a lowercased name, 3 when it does not match.
    const auto bandOf = [&needle](const QString& name) {
        if (shortTitle(name) == shortTitle(needle)) {
            return 0;
        }
        if (name.contains(needle)) {
            return 1;
        }
        return containsInOrder(name, needle) ? 2 : 3;
    };
    for (const CommandItem& item : items) {
        // A row is found by its stored name and by the name as it reads (see
        // readableSpelling), whichever matches better.
        int best = bandOf(item.name.toLower());
        if (const QString readable = readableSpelling(item.name); best > 0 && readable != item.name) {
            best = std::min(best, bandOf(readable.toLower()));
        }
        if (best < 3) {
            bands[best].push_back(item);
        }
    }
    std::vector<CommandItem> kept;
    for (std::vector<CommandItem>& band : bands) {
        kept.insert(kept.end(), std::make_move_iterator(band.begin()), std::make_move_iterator(band.end()));
    }
    return kept;
}

QString taggedPaletteTitle(const QString& name, const QString& searchText) {
    qsizetype start = -1;
    if (!searchText.isEmpty()) {
        start = name.indexOf(searchText, 0, Qt::CaseInsensitive);
    }
    QString tagged = QStringLiteral("<path>");
    if (start < 0) {
        tagged += escaped(name);
    } else {
        const qsizetype length = searchText.size();
        tagged += escaped(QStringView(name).left(start)) + QStringLiteral("<query>") +
                  escaped(QStringView(name).mid(start, length)) + QStringLiteral("</query>") +
                  escaped(QStringView(name).mid(start + length));
    }
    return tagged + QStringLiteral("</path>");
}

platform::AttributedString styledPaletteTitle(const QString& name, const QString& searchText) {
    using damask::StringStyle;
    using damask::XMLStyleRule;
    std::vector<XMLStyleRule> rules = {
        XMLStyleRule::style(QStringLiteral("path"),
                            StringStyle{StringStyle::Part::font(Styles::shared().boldFont())}),
        XMLStyleRule::style(QStringLiteral("query"),
                            StringStyle{StringStyle::Part::backgroundColor(queryBackgroundColor())}),
    };
    const StringStyle style{StringStyle::Part::xmlRules(std::move(rules))};
    return style.makeAttributedString(taggedPaletteTitle(name, searchText));
}

}  // namespace scrivloom
