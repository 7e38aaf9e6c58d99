#include "Platform/Vision/Engine/TesseractRecognition.h"

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "Platform/Vision/RecognitionLanguages.h"
#include "Platform/Vision/TextRecognitionEngine.h"

namespace platform::visionengine {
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

// A gap between two words wider than this many characters stands between
// columns, not between words: the line's text then keeps the column where
// the image has it.
constexpr double kColumnGap = 2.0;

// A word in pixels: the edges of its ink and the centres of its first and
// last characters.
struct Word {
    int left = 0;
    int right = 0;
    double firstCentre = 0;
    double lastCentre = 0;
    QString text;
    int characters = 0;
    float confidence = 0;
};

// A text line in pixels, y down.
struct Line {
    int top = 0;
    int bottom = 0;
    std::vector<Word> words;
};

Word readWord(const tesseract::ResultIterator& at, const QString& text) {
    Word word;
    int unused = 0;
    at.BoundingBox(tesseract::RIL_WORD, &word.left, &unused, &word.right, &unused);
    word.text = text;
    word.confidence = at.Confidence(tesseract::RIL_WORD) / 100.0f;
    tesseract::ResultIterator symbol(at);
    do {
        int left = 0;
        int right = 0;
        if (!symbol.BoundingBox(tesseract::RIL_SYMBOL, &left, &unused, &right, &unused)) {
            break;
        }
        word.lastCentre = (left + right) / 2.0;
        if (word.characters++ == 0) {
            word.firstCentre = word.lastCentre;
        }
    } while (!symbol.IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) &&
             symbol.Next(tesseract::RIL_SYMBOL));
    if (word.characters == 0) {
        word.characters = 1;
        word.firstCentre = word.lastCentre = (word.left + word.right) / 2.0;
    }
    return word;
}

// The width of one character of the line: the step from one character's
// centre to the next, within its words.
double characterWidth(const Line& line) {
    double span = 0;
    int steps = 0;
    for (const Word& word : line.words) {
        span += word.lastCentre - word.firstCentre;
        steps += word.characters - 1;
    }
    if (steps > 0) {
        return span / steps;
    }
    // Words of one character each: their own widths are all there is.
    double width = 0;
    int characters = 0;
    for (const Word& word : line.words) {
        width += word.right - word.left;
        characters += word.characters;
    }
    return width / characters;
}

// The words of a line with one space between them, or, across a gap wider
// than kColumnGap characters, with as many spaces as put the next word at
// its distance from the line's start: every line of a table then has its
// columns at the same place, which one space per gap would lose.
QString lineText(const Line& line, double characterWidth) {
    const Word& first = line.words.front();
    QString text = first.text;
    int column = first.characters;
    for (std::size_t i = 1; i < line.words.size(); ++i) {
        const Word& word = line.words[i];
        int spaces = 1;
        if (characterWidth > 0 && word.left - line.words[i - 1].right > kColumnGap * characterWidth) {
            const long wanted = std::lround((word.firstCentre - first.firstCentre) / characterWidth);
            spaces = static_cast<int>(std::max<long>(2, wanted - column));
        }
        text += QString(spaces, QLatin1Char(' ')) + word.text;
        column += spaces + word.characters;
    }
    return text;
}

// One observation per text line. The positional form measures the spaces in
// front of an observation from the start of the one before and then writes
// that one's text as well, so a word of its own would push every later word
// of the line right by its width: the line is kept whole instead.
// It spans the cells of its characters rather than their ink, because the
// positional form takes the characters per width from it and places it by
// its left edge: ink is narrower by the letters' side bearings and starts
// further in for some letters than for others.
RecognizedTextObservation lineObservation(const Line& line, double width, double height) {
    const double characters = characterWidth(line);
    float confidence = 0;
    for (const Word& word : line.words) {
        confidence += word.confidence;
    }
    const double minX = std::max(0.0, line.words.front().firstCentre - characters / 2) / width;
    const double maxX = std::min(width, line.words.back().lastCentre + characters / 2) / width;
    const double maxY = 1.0 - line.top / height;
    const double minY = 1.0 - line.bottom / height;
    RecognizedTextObservation observation;
    observation.topLeft = {minX, maxY};
    observation.topRight = {maxX, maxY};
    observation.bottomLeft = {minX, minY};
    observation.bottomRight = {maxX, minY};
    observation.candidates.push_back({lineText(line, characters), confidence / line.words.size()});
    return observation;
}

}  // namespace

TextRecognitionResult recognizeText(const QImage& image, const std::vector<std::string>& languageTags) {
    TextRecognitionResult result;
    if (image.isNull()) {
        result.error = "The image is empty";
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
        result.error = "The recognition language \"" + languages + "\" is not installed";
        return result;
    }
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    engine.SetImage(gray.constBits(), gray.width(), gray.height(), 1, static_cast<int>(gray.bytesPerLine()));
    const int dotsPerInch = static_cast<int>(gray.dotsPerMeterX() * kInchesPerMetre + 0.5);
    engine.SetSourceResolution(dotsPerInch > 0 ? dotsPerInch : kDefaultDotsPerInch);
    if (engine.Recognize(nullptr) != 0) {
        result.error = "The recognition engine failed on this image";
        return result;
    }
    result.succeeded = true;
    const std::unique_ptr<tesseract::ResultIterator> word(engine.GetIterator());
    if (!word) {
        return result;
    }
    std::vector<Line> lines;
    do {
        if (word->IsAtBeginningOf(tesseract::RIL_TEXTLINE) || lines.empty()) {
            Line& line = lines.emplace_back();
            int unused = 0;
            word->BoundingBox(tesseract::RIL_TEXTLINE, &unused, &line.top, &unused, &line.bottom);
        }
        const std::unique_ptr<char[]> utf8(word->GetUTF8Text(tesseract::RIL_WORD));
        const QString text = QString::fromUtf8(utf8.get()).trimmed();
        if (!text.isEmpty()) {
            lines.back().words.push_back(readWord(*word, text));
        }
    } while (word->Next(tesseract::RIL_WORD));
    for (const Line& line : lines) {
        if (!line.words.empty()) {
            result.observations.push_back(lineObservation(line, gray.width(), gray.height()));
        }
    }
    return result;
}

}  // namespace platform::visionengine

extern "C" __attribute__((visibility("default")))
const platform::TextRecognitionEngine scrivloom_vision_engine{&platform::visionengine::recognizeText};
