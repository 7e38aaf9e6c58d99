#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Loom/ListItemPrefixGenerator.h"
#include "Loom/LoomOptions.h"
#include "Loom/Styler.h"
#include "Loom/Visitor.h"
#include "Platform/Text/AttributedString.h"

namespace loom {

// Renders a document as styled text. It decides the characters and leaves
// every visual attribute to its styler:
// - blocks are separated by U+2029; a block followed by a sibling ends with
//   one, which carries the block's own attributes; the last block of a
//   container gets none, custom blocks and thematic breaks never do;
// - a thematic break is U+200B and a line feed;
// - lines of code and HTML blocks, and hard line breaks, are U+2028; a soft
//   break is a space, or U+2028 with the hard-breaks option;
// - a list item starts with its prefix (from the list's generator; U+2022
//   when there is none) and a tab.
// One visitor renders one document.
class AttributedStringVisitor : public Visitor<platform::AttributedString> {
public:
    using PrefixGeneratorBuilder = std::function<std::unique_ptr<ListItemPrefixGenerator>(List&)>;

    // Builds a StaticListItemPrefixGenerator for each list.
    static PrefixGeneratorBuilder defaultPrefixGeneratorBuilder();

    AttributedStringVisitor(
        std::shared_ptr<Styler> styler, LoomOptions options,
        PrefixGeneratorBuilder listPrefixGeneratorBuilder = defaultPrefixGeneratorBuilder());

    void enter(BaseNode& node) override;

    Result visitDocument(Document& node, Results children) override;
    Result visitBlockQuote(BlockQuote& node, Results children) override;
    Result visitList(List& node, Results children) override;
    Result visitItem(Item& node, Results children) override;
    Result visitCodeBlock(CodeBlock& node, Results children) override;
    Result visitHtmlBlock(HtmlBlock& node, Results children) override;
    Result visitCustomBlock(CustomBlock& node, Results children) override;
    Result visitParagraph(Paragraph& node, Results children) override;
    Result visitHeading(Heading& node, Results children) override;
    Result visitThematicBreak(ThematicBreak& node, Results children) override;
    Result visitText(Text& node, Results children) override;
    Result visitSoftBreak(SoftBreak& node, Results children) override;
    Result visitLineBreak(LineBreak& node, Results children) override;
    Result visitCode(Code& node, Results children) override;
    Result visitHtmlInline(HtmlInline& node, Results children) override;
    Result visitCustomInline(CustomInline& node, Results children) override;
    Result visitEmphasis(Emphasis& node, Results children) override;
    Result visitStrong(Strong& node, Results children) override;
    Result visitLink(Link& node, Results children) override;
    Result visitImage(Image& node, Results children) override;

    // Lists being walked, innermost last; empty between documents.
    std::size_t openListCount() const { return listPrefixGenerators_.size(); }

private:
    std::shared_ptr<Styler> styler_;
    LoomOptions options_;
    PrefixGeneratorBuilder listPrefixGeneratorBuilder_;
    std::vector<std::unique_ptr<ListItemPrefixGenerator>> listPrefixGenerators_;
};

// A code or HTML block's literal as one paragraph: outer newlines removed,
// inner ones (each newline character counts once) made U+2028.
QString normalisedBlockLiteral(const QString& literal);

}  // namespace loom
