#pragma once

#include <QString>
#include <cstdint>

#include "Loom/LoomErrors.h"
#include "Loom/LoomOptions.h"

struct cmark_node;

namespace loom {

// A cmark tree to text, one type per output format. None of them frees the
// node. Each fails with astRenderingError when cmark renders nothing or text
// that is not valid UTF-8; cmark's buffer is freed either way.
//
// The expected outputs in the tests are those of cmark 0.30, the version
// Debian ships; the calls are the same as in 0.29.

// HTML (cmark_render_html).
struct LoomHTMLRenderer {
    static LoomResult<QString> render(cmark_node* node, LoomOptions options);
};

// CommonMark XML (cmark_render_xml).
struct LoomXMLRenderer {
    static LoomResult<QString> render(cmark_node* node, LoomOptions options);
};

// LaTeX (cmark_render_latex). A width of 0 leaves lines unwrapped; so do the other widths below.
struct LoomLaTeXRenderer {
    static LoomResult<QString> render(cmark_node* node, LoomOptions options, std::int32_t width);
};

// groff man text (cmark_render_man).
struct LoomGroffRenderer {
    static LoomResult<QString> render(cmark_node* node, LoomOptions options, std::int32_t width);
};

// Normalised CommonMark (cmark_render_commonmark).
struct LoomCommonMarkRenderer {
    static LoomResult<QString> render(cmark_node* node, LoomOptions options, std::int32_t width);
};

// The five renderers under one name, for code that picks the format at run time.
enum class TextFormat { html, xml, latex, groff, commonMark };

// The text cmark renders for `node` in `format` (width is read by the last
// three), allocated with the tree's allocator; null when cmark renders nothing.
char* renderCmarkText(TextFormat format, cmark_node* node, LoomOptions options, std::int32_t width);

// `buffer` decoded as UTF-8; astRenderingError for null or invalid UTF-8.
// The buffer is left to the caller.
LoomResult<QString> decodeCmarkText(const char* buffer);

}  // namespace loom
