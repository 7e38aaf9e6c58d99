#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "Application/Commands/CommandItem.h"
#include "Application/Integrations/ServiceDeclaration.h"
#include "Application/Pipelines/ScriptManager.h"
#include "Platform/Text/AttributedString.h"

namespace scrivloom {

// ----- The command palette's rows: order, filter and drawing

// One row per script, in the order given: titled with the script's name,
// run by "runScriptTuple:", counted as its runs are ("command_run_Run
// Script: " and the name), with the image "JSFile" and the identity "script"
// followed by the name.
std::vector<CommandItem> scriptCommandItems(const std::vector<ScriptManager::JSScript>& scripts);

// The palette entries of other programs' filters, in their order: the
// filter's title as the name, the action "RunThirdPartyService:", the run
// count that runs under the title have reached, its icon, and the identity
// "service-" followed by the title.
std::vector<CommandItem> thirdPartyServiceItems(const std::vector<ServiceDeclaration>& services);

// `items` ordered by run count, highest first. Stable: entries with equal
// counts keep the order they came in (catalogue, then Services, then scripts).
std::vector<CommandItem> sortedByRunCount(std::vector<CommandItem> items);

// The query of a search text: the text trimmed of whitespace and line breaks
// at both ends; nothing when that leaves it empty (every row is shown).
std::optional<QString> paletteQuery(const QString& searchText);

// The entries of `items` whose lowercased name holds the lowercased
// `query`'s characters in order, not necessarily adjacent, in three bands:
// names equal to the query, then names holding it as one piece, then the
// rest; each band in the order of `items`. A name is matched as stored and
// as it reads (readableSpelling), the better of the two deciding its band.
// No query keeps every entry.
std::vector<CommandItem> filteredItems(const std::vector<CommandItem>& items,
                                       const std::optional<QString>& query);

// `name` as tagged text: all of it in "path", and the first contiguous,
// case-insensitive occurrence of the untrimmed `searchText` in "query".
// Scattered matches get no "query"; the name's own markup characters are
// escaped, so any title reads back as itself.
QString taggedPaletteTitle(const QString& name, const QString& searchText);

// The styled row title: "path" in the editor's bold font, "query" on the
// selected-text background colour.
platform::AttributedString styledPaletteTitle(const QString& name, const QString& searchText);

}  // namespace scrivloom
