/*
 * Shared helpers for the Loom tests: a text measurer whose widths can be worked out by hand and a
 * scope guard that installs it as the shared measurer, a styler that records its calls instead of
 * styling, a fixed styler configuration with one distinct colour per slot, and a helper that pipes
 * input through the cmark program to get reference output. The guard must outlive any layout that
 * should use the fixed widths, because its destructor reinstates whatever measurer was shared
 * before. The rendering tests compare against runCmark, so the cmark executable has to be found on
 * the search path when they run.
 */
#pragma once

#include <QColor>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Damask/TextMeasurer.h"
#include "Loom/LoomStyler.h"
#include "Loom/Styler.h"
#include "Platform/Text/AttributeNames.h"
#include "Platform/Text/AttributedString.h"

// Failed comparisons of Qt strings print the text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace loom::testing {

namespace attribute = platform::attribute;
using platform::AttributedString;
using platform::TextRange;

// Digits are 7 points wide, "." 3, every other unit 5: widths the tests can compute by hand.
class DigitWidthMeasurer : public damask::TextMeasurer {
public:
    // Sums per UTF-16 unit, so a character outside the basic plane counts as two units of 5 each.
    // Example: "1.5" gives 7 + 3 + 7 = 17, and "a1" gives 5 + 7 = 12.
    double width(const platform::AttributedString& text) const override {
        double total = 0;
        for (QChar unit : text.string()) {
            total += unit.isDigit() ? 7 : unit == QLatin1Char('.') ? 3 : 5;
        }
        return total;
    }
};

// Puts DigitWidthMeasurer in force for one scope and restores the previous measurer.
class ScopedDigitWidths {
public:
    // The current shared measurer is captured before it is replaced, so nested guards unwind
    // correctly as each destructor restores what it saw.
    ScopedDigitWidths() : previous_(damask::TextMeasurer::shared()) {
        damask::TextMeasurer::setShared(std::make_shared<DigitWidthMeasurer>());
    }
    ~ScopedDigitWidths() { damask::TextMeasurer::setShared(previous_); }

private:
    // Kept as a shared pointer so the replaced measurer stays alive until it is restored.
    std::shared_ptr<const damask::TextMeasurer> previous_;
};

// The text's UTF-16 units as hexadecimal numbers, so a mismatch shows each separator.
inline std::vector<std::string> units(const QString& text) {
    std::vector<std::string> result;
    for (QChar unit : text) {
        // Each unit is padded to four lowercase hexadecimal digits; for example a newline becomes
        // "000a" and U+2029 becomes "2029".
        result.push_back(QStringLiteral("%1").arg(unit.unicode(), 4, 16, QLatin1Char('0')).toStdString());
    }
    return result;
}

// Records every styler call as "operation(text|arguments)" and styles nothing.
class RecordingStyler : public Styler {
public:
    // Entries are appended in call order, each holding the name, "(", the text as it stood when
    // styled, then optionally "|" and the argument, and ")". Example: styleHeading on "Title" at
    // level 2 records "heading(Title|2)".
    QStringList calls;

    void styleDocument(AttributedString& text) override { record("document", text); }
    void styleBlockQuote(AttributedString& text, int depth) override { record("blockQuote", text, depth); }
    void styleList(AttributedString& text, int depth) override { record("list", text, depth); }
    void styleListItemPrefix(AttributedString& text) override { record("prefix", text); }
    void styleItem(AttributedString& text, int prefixLength) override { record("item", text, prefixLength); }
    void styleCodeBlock(AttributedString& text, const std::optional<QString>& info) override {
        // An absent info string is recorded as "nil", so it can be told apart from an empty one.
        record("codeBlock", text, info.value_or(QStringLiteral("nil")));
    }
    void styleHtmlBlock(AttributedString& text) override { record("htmlBlock", text); }
    void styleCustomBlock(AttributedString& text) override { record("customBlock", text); }
    void styleParagraph(AttributedString& text) override { record("paragraph", text); }
    void styleHeading(AttributedString& text, int level) override { record("heading", text, level); }
    void styleThematicBreak(AttributedString& text) override { record("thematicBreak", text); }
    void styleText(AttributedString& text) override { record("text", text); }
    void styleSoftBreak(AttributedString& text) override { record("softBreak", text); }
    void styleLineBreak(AttributedString& text) override { record("lineBreak", text); }
    void styleCode(AttributedString& text) override { record("code", text); }
    void styleHtmlInline(AttributedString& text) override { record("htmlInline", text); }
    void styleCustomInline(AttributedString& text) override { record("customInline", text); }
    void styleEmphasis(AttributedString& text) override { record("emphasis", text); }
    void styleStrong(AttributedString& text) override { record("strong", text); }
    void styleLink(AttributedString& text, const std::optional<QString>& title,
                   const std::optional<QString>& url) override {
        record(
            "link", text,
            title.value_or(QStringLiteral("nil")) + QLatin1Char(',') + url.value_or(QStringLiteral("nil")));
    }
    void styleImage(AttributedString& text, const std::optional<QString>& title,
                    const std::optional<QString>& url) override {
        record(
            "image", text,
            title.value_or(QStringLiteral("nil")) + QLatin1Char(',') + url.value_or(QStringLiteral("nil")));
    }

    // Matching the name together with "(" keeps count("code") from also counting "codeBlock(...)"
    // entries.
    int count(const QString& operation) const {
        int n = 0;
        for (const QString& call : calls) {
            n += call.startsWith(operation + QLatin1Char('(')) ? 1 : 0;
        }
        return n;
    }

private:
    // A default QVariant is invalid, so calls without an argument get no "|" part; ints and
    // strings both come out through toString.
    void record(const char* operation, const AttributedString& text, const QVariant& argument = {}) {
        QString call = QString::fromLatin1(operation) + QLatin1Char('(') + text.string();
        if (argument.isValid()) {
            call += QLatin1Char('|') + argument.toString();
        }
        calls << call + QLatin1Char(')');
    }
};

// Distinct colours per slot so tests can tell which one a text got.
inline const QColor kHeading1{0x10, 0, 0}, kHeading2{0x20, 0, 0}, kHeading3{0x30, 0, 0},
    kHeading4{0x40, 0, 0}, kHeading5{0x50, 0, 0}, kHeading6{0x60, 0, 0}, kBody{0, 0x10, 0}, kCode{0, 0x20, 0},
    kLink{0, 0x30, 0}, kQuote{0, 0x40, 0}, kQuoteStripe{0, 0x50, 0}, kThematicBreak{0, 0x60, 0},
    kPrefix{0, 0x70, 0}, kCodeBackground{0, 0x80, 0};

// A configuration with those colours, Helvetica/Menlo fonts (heading N at 30 - 2N points,
// body 12, code 11, prefix 13), 2 prefix digits, 3-point stripes with 9 after, 8-point code inset.
inline LoomStylerConfiguration testConfiguration() {
    const QString bold = QStringLiteral("Helvetica-Bold");
    // Every collection takes its entries positionally: six heading fonts, then body, code and
    // prefix fonts, and fourteen colours in the order of the constants above. Swapping two
    // arguments silently moves a test colour or font to another slot.
    return LoomStylerConfiguration{
        std::make_shared<StaticFontCollection>(
            platform::Font(bold, 28), platform::Font(bold, 26), platform::Font(bold, 24),
            platform::Font(bold, 22), platform::Font(bold, 20), platform::Font(bold, 18),
            platform::Font(QStringLiteral("Helvetica"), 12), platform::Font(QStringLiteral("Menlo"), 11),
            platform::Font(QStringLiteral("Helvetica"), 13)),
        std::make_shared<StaticColorCollection>(kHeading1, kHeading2, kHeading3, kHeading4, kHeading5,
                                                kHeading6, kBody, kCode, kLink, kQuote, kQuoteStripe,
                                                kThematicBreak, kPrefix, kCodeBackground),
        std::make_shared<StaticParagraphStyleCollection>(),
        ListItemOptions{2, 6, 4, 5},
        QuoteStripeOptions{3, 9},
        ThematicBreakOptions{2, 10},
        CodeBlockOptions{8}};
}

// Runs the cmark command-line program with `arguments` on `input`; its standard output.
inline QByteArray runCmark(const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    process.start(QStringLiteral("cmark"), arguments);
    process.write(input);
    // Closing the write channel signals end of input, which cmark needs before it produces its
    // output.
    process.closeWriteChannel();
    // The wait is capped at 60 seconds, and the exit status is not checked; whatever was written
    // to standard output by then is returned.
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

}  // namespace loom::testing
