#pragma once

// The Markdown library: CommonMark through cmark.
//
// Parsing and rendering
//   Loom (below) holds a Markdown string and offers every entry point:
//   HTML, XML, LaTeX, groff man and CommonMark text, the cmark tree itself,
//   and styled text (through HTML, or through the syntax tree and a Styler).
//   Errors come back as LoomErrors values in a LoomResult.
//
// Syntax tree (Document.h, Nodes.h, Visitor.h)
//   LoomASTRenderer::parseDocument wraps a parsed tree; walkers implement
//   Visitor. AttributedStringVisitor renders styled text; DebugVisitor an outline.
//
// Styling (Styler.h, LoomStyler.h, StylingCollections.h, BlockAttributes.h)
// Drawing and views (DecorationGeometry.h, LoomLayoutManager.h, LoomTextView.h, LoomView.h)
//
// The library is built and tested against cmark 0.30 as Debian ships it; the
// calls it makes are those of 0.29 too, and the expected outputs in the tests
// are what 0.30 produces.

#include <QString>

#include "Loom/LoomRenderable.h"

namespace loom {

// A Markdown string with every entry point of the library. A value; copies
// share the string's storage until one changes.
struct Loom : LoomASTRenderable<Loom>,
              LoomHTMLRenderable<Loom>,
              LoomXMLRenderable<Loom>,
              LoomLaTeXRenderable<Loom>,
              LoomGroffRenderable<Loom>,
              LoomCommonMarkRenderable<Loom>,
              LoomAttributedStringRenderable<Loom> {
    explicit Loom(QString markdown = {}) : markdownString(std::move(markdown)) {}

    QString markdownString;
};

}  // namespace loom
