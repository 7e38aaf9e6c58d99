// One cold run of text recognition the way the application recognises a
// dropped image: read the file, recognise its words in English, print the
// plain form. compare-recognition.sh times it beside the tesseract program on
// the same image. With --make-screenshot it draws that image instead: a
// 1920×1080 picture of a desktop with a window of text in columns.
#include <QFont>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <cstdio>
#include <cstring>

#include "Application/Integrations/OCRCapture.h"
#include "Platform/Vision/TextRecognition.h"

namespace {

// Eight report lines, drawn three times over as the paragraphs of the window's left column.
const char* const kLines[] = {
    "Quarterly report of the northern warehouses",
    "Deliveries arrived on time in most regions, with two late shipments.",
    "The packing line moved to the new building in the second week.",
    "Orders rose by twelve percent against the same months last year.",
    "Returns fell after the labels were printed in a larger type.",
    "Staff training continues every Tuesday and Thursday morning.",
    "Next steps: replace the old scanners and review the night shift.",
    "Questions about this report go to the operations office.",
};

// Builds the test picture without any file or screen. It has a dark desktop, a 32-pixel top bar of
// menu words, and a white 1600×900 window at (160, 90) with a 40-pixel grey title strip. The
// window holds prose on the left and a small monospaced table on the right, so recognition meets
// several sizes, fonts and columns at once.
QImage screenshot() {
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(QColor(58, 76, 96));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 1920, 32), QColor(30, 30, 30));
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(16);
    painter.setFont(small);
    painter.setPen(Qt::white);
    painter.drawText(QPoint(16, 22), QStringLiteral("Activities    Files    Editor    Mon 12:40"));
    const QRect window(160, 90, 1600, 900);
    painter.fillRect(window, Qt::white);
    painter.fillRect(QRect(window.topLeft(), QSize(window.width(), 40)), QColor(225, 225, 225));
    painter.setPen(Qt::black);
    painter.drawText(window.topLeft() + QPoint(20, 26), QStringLiteral("report.txt - Notes"));
    QFont body(QStringLiteral("DejaVu Sans"));
    body.setPixelSize(20);
    painter.setFont(body);
    // Each line moves down 30 pixels and each paragraph 10 more. The first baseline is at 180, and
    // the last is at 180 + 2 × 250 + 7 × 30 = 890, inside the window, whose bottom edge is at 989.
    int y = window.top() + 90;
    for (int paragraph = 0; paragraph < 3; ++paragraph) {
        for (const char* line : kLines) {
            painter.drawText(QPoint(window.left() + 40, y), QString::fromLatin1(line));
            y += 30;
        }
        y += 10;
    }
    // The table column starts 330 pixels left of the window's right edge, at x = 1759 − 330 =
    // 1429. Its rows are 40 pixels below the header, then 30 apart.
    QFont side(QStringLiteral("DejaVu Sans Mono"));
    side.setPixelSize(18);
    painter.setFont(side);
    painter.drawText(QPoint(window.right() - 330, window.top() + 90), QStringLiteral("Region    Orders"));
    // The padding spaces line up the figures only because the font is monospaced.
    const char* const regions[] = {"North     1 204", "South       987", "East      1 530",
                                   "West        842"};
    for (int i = 0; i < 4; ++i) {
        painter.drawText(QPoint(window.right() - 330, window.top() + 130 + 30 * i),
                         QString::fromLatin1(regions[i]));
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    // Drawing mode needs exactly two arguments and returns before any recognition. It exits with 0
    // if the image was saved and 1 if not.
    if (argc == 3 && std::strcmp(argv[1], "--make-screenshot") == 0) {
        return screenshot().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }
    // Exit codes: 2 for wrong usage, 1 when recognition fails, 0 when text was printed.
    if (argc != 2) {
        std::fprintf(stderr, "usage: recognition_cold_run IMAGE | --make-screenshot FILE\n");
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    // Applies the file's orientation tag, as the application does, so a rotated photo is
    // recognised upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    const platform::TextRecognitionResult result = platform::recognizeText(image, {"en-US"});
    if (!result.succeeded) {
        std::fprintf(stderr, "%s\n", result.error.c_str());
        return 1;
    }
    // The transcript goes out as raw UTF-8 bytes through fwrite, so no character in it is read as
    // a printf format. One newline follows it.
    const QByteArray text = scrivloom::OCRCapture::plainText(result.observations).toUtf8();
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}
