// One cold run of Markdown to HTML the way the application renders it: read
// a UTF-8 file, render it with the raw-HTML option, write the HTML to
// standard output. compare-cmark.sh times it beside the cmark program.
#include <QFile>
#include <QStringEncoder>
#include <cstdio>

#include "Loom/Loom.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: loom_html_run FILE\n");
        return 2;
    }
    QFile input(QString::fromLocal8Bit(argv[1]));
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    // The file's bytes go as soon as the note holds its text, as the
    // application's reading leaves only the note.
    loom::Loom loom(QString::fromUtf8(input.readAll()));
    input.close();
    const loom::LoomResult<QString> html = loom.markdownToHTML(loom::LoomOptions::unsafe);
    if (!html) {
        return 1;
    }
    // Encoded a slice at a time: the page's bytes are never all held beside it.
    constexpr qsizetype kSlice = 1 << 20;
    QStringEncoder encoder(QStringEncoder::Utf8);
    for (qsizetype start = 0; start < html->size(); start += kSlice) {
        const QByteArray bytes = encoder.encode(QStringView(*html).mid(start, kSlice));
        if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) !=
            static_cast<std::size_t>(bytes.size())) {
            return 1;
        }
    }
    return 0;
}
