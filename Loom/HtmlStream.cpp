#include "Loom/HtmlStream.h"

#include <cmark.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <vector>

#include "Loom/CmarkArena.h"
#include "Platform/Text/Utf8.h"

namespace loom::rendering {

namespace {

// The bytes read at a time, and about the bytes handed to the writer at a
// time: large enough that the calls cost nothing beside the work, small
// enough to stay in the processor's cache.
constexpr qsizetype kPiece = 64 << 10;

// Hands `bytes` to the parser, read as the text they encode: valid UTF-8
// as it is, anything else decoded with replacement characters first.
void feed(cmark_parser* parser, QByteArrayView bytes) {
    if (bytes.isValidUtf8()) {
        cmark_parser_feed(parser, bytes.data(), static_cast<size_t>(bytes.size()));
        return;
    }
    const QByteArray mended = QString::fromUtf8(bytes).toUtf8();
    cmark_parser_feed(parser, mended.constData(), static_cast<size_t>(mended.size()));
}

// Reads the whole Markdown into `parser`. A sequence cut by the end of a
// read waits for the next, so that it is judged whole.
bool readAll(const MarkdownReader& read, cmark_parser* parser) {
    std::vector<char> buffer(static_cast<std::size_t>(kPiece));
    qsizetype held = 0;
    for (;;) {
        const qsizetype count = read(buffer.data() + held, kPiece - held);
        if (count < 0) {
            return false;
        }
        if (count == 0) {
            feed(parser, QByteArrayView(buffer.data(), held));
            return true;
        }
        const qsizetype filled = held + count;
        held = platform::unfinishedUtf8Sequence(buffer.data(), filled);
        feed(parser, QByteArrayView(buffer.data(), filled - held));
        std::copy(buffer.data() + filled - held, buffer.data() + filled, buffer.data());
    }
}

}  // namespace

LoomResult<qint64> streamMarkdownToHTML(const MarkdownReader& read, const HtmlWriter& write,
                                        LoomOptions options) {
    CmarkArena arena;
    cmark_mem* mem = arena.mem();
    cmark_parser* parser = cmark_parser_new_with_mem(options.rawValue, mem);
    if (!readAll(read, parser)) {
        return LoomErrors::markdownReadError;
    }
    cmark_node* root = cmark_parser_finish(parser);
    cmark_parser_free(parser);
    if (root == nullptr) {
        return LoomErrors::markdownToASTError;
    }
    // Every top-level block ends its HTML with a line break, which is all
    // that cmark's renderer looks back at: rendered one at a time, they give
    // the page byte for byte. Each block goes once it is rendered, so its
    // place serves the pages of the blocks after it.
    QByteArray pending;
    pending.reserve(2 * kPiece);
    qint64 written = 0;
    const auto flush = [&] {
        if (!write(QByteArrayView(pending))) {
            return false;
        }
        written += pending.size();
        pending.clear();
        return true;
    };
    while (cmark_node* block = cmark_node_first_child(root)) {
        char* html = cmark_render_html(block, options.rawValue);
        if (html == nullptr) {
            return LoomErrors::astRenderingError;
        }
        pending += html;
        mem->free(html);
        cmark_node_free(block);
        if (pending.size() >= kPiece && !flush()) {
            return LoomErrors::htmlWriteError;
        }
    }
    if (!pending.isEmpty() && !flush()) {
        return LoomErrors::htmlWriteError;
    }
    return written;
}

}  // namespace loom::rendering
