#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "Damask/StringStyle.h"
#include "Damask/XMLStyleRule.h"
#include "Damask/XMLStyler.h"
#include "Platform/Text/AttributedString.h"

namespace damask {

// ----- Tagged text
//
// Text with light XML markup whose element names stand for styles. Parsing is
// strictly local: nothing is fetched over the network or from files, no DTD is
// loaded, and entities other than the five predefined ones and character
// references are not expanded (a reference to one is a parse error, also
// under a DTD that would declare it). An element with more than 256
// attributes is a parse error too.

struct XMLParsingOptions {
    int rawValue = 0;

    // Parse the text as it stands instead of wrapping it in one top-level element.
    static constexpr XMLParsingOptions doNotWrapXML() { return {1}; }

    constexpr bool contains(XMLParsingOptions other) const {
        return (rawValue & other.rawValue) == other.rawValue;
    }
    constexpr XMLParsingOptions operator|(XMLParsingOptions other) const {
        return {rawValue | other.rawValue};
    }
    bool operator==(const XMLParsingOptions&) const = default;
};

// Why tagged text did not parse, and where: line and column count within the
// caller's text, also when the parser saw it inside the wrapper element.
struct XMLBuilderError {
    // The parser's own error code and message.
    int code = 0;
    QString message;
    int line = 0;
    int column = 0;
};

// The attributed string, or the error that stopped the parse (what was built
// before the error is dropped).
struct XMLParseResult {
    std::optional<platform::AttributedString> attributedString;
    std::optional<XMLBuilderError> error;
};

// The element every text is wrapped in unless told otherwise; its own start and
// end are never styled and never reach a styler.
inline constexpr char kTopLevelContainer[] = "DamaskTopLevelContainer";

// Builds one attributed string from one tagged text, keeping a stack of styles
// and one of stylers while elements open and close. Made for one text, parsed
// once, dropped.
class XMLBuilder {
public:
    // `styler` must not be null; the base style's own XML styler is not used inside.
    XMLBuilder(const QString& text, std::shared_ptr<const XMLStyler> styler, XMLParsingOptions options,
               const StringStyle& baseStyle);
    ~XMLBuilder();
    XMLBuilder(const XMLBuilder&) = delete;
    XMLBuilder& operator=(const XMLBuilder&) = delete;

    XMLParseResult parseAttributedString();

    // Called by the parser.
    void startElement(const QString& name, const XMLAttributes& attributes);
    void endElement(const QString& name);
    void characters(const char* bytes, int length);
    // A reference to an entity the parser could not expand.
    void undeclaredEntity(const QString& name);

private:
    QByteArray document_;
    XMLParsingOptions options_;
    platform::AttributedString attributedString_;
    std::vector<StringStyle> styles_;
    std::vector<std::shared_ptr<const XMLStyler>> xmlStylers_;
    std::optional<QByteArray> currentString_;
    bool wrapped_ = true;
    bool encodable_ = true;
    // Open elements, the wrapper included; the wrapper is the one at depth 0.
    int depth_ = 0;
    // The running parser (a libxml2 context), while parseAttributedString runs.
    void* parser_ = nullptr;
    // The first error found by the builder rather than the parser.
    std::optional<XMLBuilderError> builderError_;

    void flush();
    void stopWithError(int code, const QString& message);
    const StringStyle& currentStyle() const;
    const std::shared_ptr<const XMLStyler>& currentStyler() const;
};

// `xml` composed under `baseStyle` (the empty style when absent) by `styler`
// (the default XML styler when null).
XMLParseResult composedOfXML(const QString& xml, const std::optional<StringStyle>& baseStyle,
                             std::shared_ptr<const XMLStyler> styler, XMLParsingOptions options = {});

// The same with a styler over exactly `rules` (no special-character rules added).
XMLParseResult composedOfXML(const QString& xml, const std::optional<StringStyle>& baseStyle,
                             std::vector<XMLStyleRule> rules, XMLParsingOptions options = {});

}  // namespace damask
