// One cold run of Markdown to HTML the way the application renders it: read
// a UTF-8 file, render it with the raw-HTML option, write the HTML to
// standard output. compare-cmark.sh times it beside the cmark program.
#include <QFile>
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
    const loom::LoomResult<QString> html =
        loom::Loom(QString::fromUtf8(input.readAll())).markdownToHTML(loom::LoomOptions::unsafe);
    if (!html) {
        return 1;
    }
    const QByteArray bytes = html->toUtf8();
    return std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) ==
                   static_cast<std::size_t>(bytes.size())
               ? 0
               : 1;
}
