#include "Platform/Vision/TextRecognition.h"

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <memory>

#include "Platform/Vision/RecognitionLanguages.h"

namespace platform {
namespace {

// Resolution the engine assumes when an image names none.
constexpr int kDefaultDotsPerInch = 70;
constexpr double kInchesPerMetre = 0.0254;

std::string engineLanguages(const std::vector<std::string>& languageTags) {
    std::string joined;
    for (const std::string& tag : languageTags) {
        if (!joined.empty()) {
            joined += '+';
        }
        joined += recognitionEngineLanguage(tag);
    }
    return joined;
}

// A word's observation spans the height of its whole line: words with and
// without descenders or capitals then share one line in the positional form,
// and only their horizontal places differ.
RecognizedTextObservation wordObservation(tesseract::ResultIterator& word, const QString& text, double width,
                                          double height) {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int unused = 0;
    word.BoundingBox(tesseract::RIL_WORD, &left, &unused, &right, &unused);
    word.BoundingBox(tesseract::RIL_TEXTLINE, &unused, &top, &unused, &bottom);
    const double minX = left / width;
    const double maxX = right / width;
    const double maxY = 1.0 - top / height;
    const double minY = 1.0 - bottom / height;
    RecognizedTextObservation observation;
    observation.topLeft = {minX, maxY};
    observation.topRight = {maxX, maxY};
    observation.bottomLeft = {minX, minY};
    observation.bottomRight = {maxX, minY};
    observation.candidates.push_back({text, word.Confidence(tesseract::RIL_WORD) / 100.0f});
    return observation;
}

}  // namespace

TextRecognitionResult recognizeText(const QImage& image, const std::vector<std::string>& languageTags) {
    TextRecognitionResult result;
    if (image.isNull()) {
        result.error = "The image is empty.";
        return result;
    }
    // The engine asks for a fixed number of threads; on a busy machine they
    // spin against each other (a one-second recognition took over thirty
    // at a load of 16). Dynamic threads let the runtime take the load into
    // account; the setting belongs to this thread, which runs the engine.
    omp_set_dynamic(1);
    const std::string languages = engineLanguages(languageTags);
    tesseract::TessBaseAPI engine;
    if (languages.empty() || engine.Init(nullptr, languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
        result.error = "The recognition language \"" + languages + "\" is not installed.";
        return result;
    }
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    engine.SetImage(gray.constBits(), gray.width(), gray.height(), 1, static_cast<int>(gray.bytesPerLine()));
    const int dotsPerInch = static_cast<int>(gray.dotsPerMeterX() * kInchesPerMetre + 0.5);
    engine.SetSourceResolution(dotsPerInch > 0 ? dotsPerInch : kDefaultDotsPerInch);
    if (engine.Recognize(nullptr) != 0) {
        result.error = "The recognition engine failed on this image.";
        return result;
    }
    result.succeeded = true;
    const std::unique_ptr<tesseract::ResultIterator> word(engine.GetIterator());
    if (!word) {
        return result;
    }
    do {
        const std::unique_ptr<char[]> utf8(word->GetUTF8Text(tesseract::RIL_WORD));
        const QString text = QString::fromUtf8(utf8.get()).trimmed();
        if (!text.isEmpty()) {
            result.observations.push_back(wordObservation(*word, text, gray.width(), gray.height()));
        }
    } while (word->Next(tesseract::RIL_WORD));
    return result;
}

}  // namespace platform
