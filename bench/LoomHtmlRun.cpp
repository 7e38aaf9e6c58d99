// One cold run of Markdown to HTML from the command line: read a UTF-8 file,
// render it with the raw-HTML option as the application renders, write the
// HTML to standard output. compare-cmark.sh times it beside the cmark
// program. The file is read and the page written a piece at a time, so
// neither is held whole beside the syntax tree.
#include <cstdio>

#include "Loom/HtmlStream.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: loom_html_run FILE\n");
        return 2;
    }
    std::FILE* input = std::fopen(argv[1], "rb");
    if (input == nullptr) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    // Pieces are far larger than the streams' own buffers, which pass them
    // straight to the system.
    const loom::LoomResult<qint64> written = loom::rendering::streamMarkdownToHTML(
        [input](char* buffer, qsizetype capacity) {
            const std::size_t count = std::fread(buffer, 1, static_cast<std::size_t>(capacity), input);
            return std::ferror(input) != 0 ? qsizetype(-1) : static_cast<qsizetype>(count);
        },
        [](QByteArrayView piece) {
            return std::fwrite(piece.data(), 1, static_cast<std::size_t>(piece.size()), stdout) ==
                   static_cast<std::size_t>(piece.size());
        },
        loom::LoomOptions::unsafe);
    std::fclose(input);
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}
