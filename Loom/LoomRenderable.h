/*
 * Mixins in the curiously recurring template style. Each one casts itself to Self and passes
 * Self's markdownString to the matching free function in rendering, together with the caller's
 * arguments unchanged. A type gains an entry point by deriving from the template instantiated with
 * its own name. Nothing is cached, so every call renders the string as it stands at that moment.
 */
#pragma once

#include "Loom/Rendering.h"

namespace loom {

// The entry points as capabilities of any type that holds a Markdown string
// in a `markdownString` member: derive from the ones wanted, naming yourself
// (class Note : public LoomHTMLRenderable<Note> { public: QString markdownString; }).

template <class Self>
struct LoomASTRenderable {
    // The cast relies on Self deriving from this template. Because a member body is instantiated
    // only when it is called, a Self without markdownString fails to compile only at the first
    // call.
    LoomResult<CmarkTree> markdownToAST(LoomOptions options) const {
        return rendering::markdownToAST(static_cast<const Self&>(*this).markdownString, options);
    }
};

template <class Self>
struct LoomHTMLRenderable {
    LoomResult<QString> markdownToHTML(LoomOptions options) const {
        return rendering::markdownToHTML(static_cast<const Self&>(*this).markdownString, options);
    }
};

template <class Self>
struct LoomXMLRenderable {
    LoomResult<QString> markdownToXML(LoomOptions options) const {
        return rendering::markdownToXML(static_cast<const Self&>(*this).markdownString, options);
    }
};

template <class Self>
struct LoomLaTeXRenderable {
    // The width goes to rendering unchanged; this layer gives it no meaning.
    LoomResult<QString> markdownToLaTeX(LoomOptions options, std::int32_t width) const {
        return rendering::markdownToLaTeX(static_cast<const Self&>(*this).markdownString, options, width);
    }
};

template <class Self>
struct LoomGroffRenderable {
    LoomResult<QString> markdownToGroff(LoomOptions options, std::int32_t width) const {
        return rendering::markdownToGroff(static_cast<const Self&>(*this).markdownString, options, width);
    }
};

template <class Self>
struct LoomCommonMarkRenderable {
    LoomResult<QString> markdownToCommonMark(LoomOptions options, std::int32_t width) const {
        return rendering::markdownToCommonMark(static_cast<const Self&>(*this).markdownString, options,
                                               width);
    }
};

template <class Self>
struct LoomAttributedStringRenderable {
    // With options alone, this overload is chosen and no stylesheet is passed. Passing a Styler
    // selects the overload below instead.
    LoomResult<platform::AttributedString> markdownToAttributedString(
        LoomOptions options, const std::optional<QString>& stylesheet = std::nullopt) const {
        return rendering::markdownToAttributedString(static_cast<const Self&>(*this).markdownString, options,
                                                     stylesheet);
    }
    LoomResult<platform::AttributedString> markdownToAttributedString(LoomOptions options,
                                                                      std::shared_ptr<Styler> styling) const {
        // The shared pointer is taken by value and moved on, so the call adds no extra reference
        // count.
        return rendering::markdownToAttributedString(static_cast<const Self&>(*this).markdownString, options,
                                                     std::move(styling));
    }
};

}  // namespace loom
