#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "Platform/Vision/RecognizedTextObservation.h"

namespace scrivloom {

// Turns an image into text, in one of two forms built from the same text
// lines: the plain form (every line followed by a space, all on one line) and the
// positional form (one line per horizontal band, leading spaces standing for
// the horizontal position, so columns and indentation survive). The review
// sheet keeps the lines and rebuilds either form without recognising again.
class OCRCapture {
public:
    using Observations = std::vector<platform::RecognizedTextObservation>;
    // With the text and the text lines; both absent when recognition failed,
    // and then with the reason, a sentence for the person. An image without
    // text is no failure: its text is empty, as is the list.
    using Completion = std::function<void(std::optional<QString> text,
                                          std::optional<Observations> observations, QString failure)>;

    OCRCapture() = delete;

    // Returns at once; `completion` runs once, on a global queue. Reads the
    // language from settings::ocrLanguage() ("en-US" when unset) and the form from
    // settings::useVisualOCR() (positional when true, with scale 1).
    static void recognizeText(QImage image, Completion completion);

    // Reads the image file at `path` for recognition, turned upright by its
    // orientation tag; a null image when the file cannot be read, with the
    // reason in `failure` when one is given. Decoding may take up to 1 GiB,
    // room for a colour page scanned at 600 dpi; a file claiming more is
    // refused before any memory is taken. Thread-safe.
    static QImage readImage(const QString& path, QString* failure = nullptr);

    static QString plainText(const Observations& observations);
    // `scale` widens or narrows the spaces standing for horizontal position;
    // 0 leaves one space between words and none in front.
    static QString layoutText(const Observations& observations, double scale);
};

}  // namespace scrivloom
