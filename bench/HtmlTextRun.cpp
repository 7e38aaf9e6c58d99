// Text extraction from an HTML file the way "Extract Text From HTML" does it:
// an off-screen web page loads the file's HTML and our script reads its
// rendered text. The web engine starts once; the page is then extracted
// RUNS times (default 3), each run timed from the start of the load to the
// text, and printed as milliseconds and MB/s of HTML on standard error.
// With --print the text of the last run goes to standard output.
// compare-html-text.sh runs it beside Python's html.parser on the same file.
//
// Usage: html_text_run FILE [RUNS] [--print]
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <cstdio>
#include <cstring>

#include "Application/Integrations/HTMLExtractor.h"
#include "Platform/AppKit/QtMainLoop.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: html_text_run FILE [RUNS] [--print]\n");
        return 2;
    }
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    platform::bindMainQueueToQt();

    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray bytes = file.readAll();
    const QString html = QString::fromUtf8(bytes);
    int runs = 3;
    bool print = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--print") == 0) {
            print = true;
        } else {
            runs = std::max(1, std::atoi(argv[i]));
        }
    }

    scrivloom::HTMLExtractor extractor;
    std::optional<QString> text;
    bool success = false;
    for (int run = 1; run <= runs; ++run) {
        QEventLoop loop;
        extractor.gotResults = [&](std::optional<QString> result, bool ok) {
            text = std::move(result);
            success = ok;
            loop.quit();
        };
        QElapsedTimer timer;
        timer.start();
        extractor.extractText(html);
        loop.exec();
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        if (!success || !text) {
            std::fprintf(stderr, "run %d: the extraction failed\n", run);
            return 1;
        }
        std::fprintf(stderr, "run %d: %.0f ms, %.2f MB/s of HTML, %lld characters of text\n", run,
                     seconds * 1000, static_cast<double>(bytes.size()) / 1e6 / seconds,
                     static_cast<long long>(text->size()));
    }
    if (print) {
        const QByteArray out = text->toUtf8();
        std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
    }
    return 0;
}
