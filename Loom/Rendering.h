#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "Loom/LoomASTRenderer.h"
#include "Loom/LoomErrors.h"
#include "Loom/LoomOptions.h"
#include "Platform/Text/AttributedString.h"

namespace loom {

class Styler;

// The entry points of the library on a Markdown string. Each parses the whole
// string afresh and renders it; nothing is kept between calls, and separate
// calls may run on separate threads.
namespace rendering {

// The cmark tree; the caller owns it.
LoomResult<CmarkTree> markdownToAST(const QString& markdown, LoomOptions options);
// HTML. An empty string gives an empty string. Without `unsafe`, raw HTML is
// replaced by cmark's omission comment.
LoomResult<QString> markdownToHTML(const QString& markdown, LoomOptions options);
LoomResult<QString> markdownToXML(const QString& markdown, LoomOptions options);
// Width 0: lines are not wrapped (also for groff and CommonMark).
LoomResult<QString> markdownToLaTeX(const QString& markdown, LoomOptions options, std::int32_t width);
LoomResult<QString> markdownToGroff(const QString& markdown, LoomOptions options, std::int32_t width);
LoomResult<QString> markdownToCommonMark(const QString& markdown, LoomOptions options, std::int32_t width);

// The default style sheet of the HTML path below.
extern const QString kDefaultStylesheet;  // "* {font-family: Helvetica } code, pre { font-family: Menlo }"

// Styled text through HTML: the HTML after "<style>" + stylesheet +
// "</style>" (the default one when none is given), read by Qt's HTML import.
LoomResult<platform::AttributedString> markdownToAttributedString(const QString& markdown,
                                                                  LoomOptions options,
                                                                  const std::optional<QString>& stylesheet);

// Styled text through the syntax tree: the attributed-string walker with `styling`.
LoomResult<platform::AttributedString> markdownToAttributedString(const QString& markdown,
                                                                  LoomOptions options,
                                                                  std::shared_ptr<Styler> styling);

}  // namespace rendering

}  // namespace loom
