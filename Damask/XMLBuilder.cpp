#include "Damask/XMLBuilder.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <QtGlobal>
#include <cstdarg>
#include <cstring>
#include <utility>

namespace damask {

namespace {

// Deeper nesting is refused, as the parser itself does in its default mode: each
// level holds a style, so unbounded depth would be unbounded memory.
constexpr int kMaximumDepth = 256;

// More attributes on one element are refused before the parser sees them: it
// checks each new attribute against all earlier ones, so 100 000 of them take
// seconds, and no style needs more than a few.
constexpr int kMaximumAttributes = 256;

// The UTF-8 length of the wrapper's start tag, which the parser counts on line 1.
constexpr int kWrapperStartTagLength = static_cast<int>(sizeof(kTopLevelContainer) - 1) + 2;

XMLBuilder& builderOf(void* context) {
    return *static_cast<XMLBuilder*>(context);
}

void onStartElement(void* context, const xmlChar* name, const xmlChar** attributes) {
    XMLAttributes dictionary;
    for (const xmlChar** entry = attributes; entry && entry[0]; entry += 2) {
        dictionary.insert_or_assign(
            QString::fromUtf8(reinterpret_cast<const char*>(entry[0])),
            QString::fromUtf8(reinterpret_cast<const char*>(entry[1] ? entry[1] : entry[0])));
    }
    builderOf(context).startElement(QString::fromUtf8(reinterpret_cast<const char*>(name)), dictionary);
}

void onEndElement(void* context, const xmlChar* name) {
    builderOf(context).endElement(QString::fromUtf8(reinterpret_cast<const char*>(name)));
}

void onCharacters(void* context, const xmlChar* characters, int length) {
    builderOf(context).characters(reinterpret_cast<const char*>(characters), length);
}

// CDATA sections add nothing; without this handler the parser would hand them
// over as ordinary characters.
void onCDataBlock(void*, const xmlChar*, int) {}

// The parser reports an entity that it cannot expand here, one declared
// nowhere it may look (an external DTD is never loaded). Left alone it would
// vanish from the text; it is a parse error instead.
void onReference(void* context, const xmlChar* name) {
    builderOf(context).undeclaredEntity(QString::fromUtf8(reinterpret_cast<const char*>(name)));
}

// Where in `document` a start tag holds more than kMaximumAttributes
// attributes, as a byte offset; nothing when none does. Comments, CDATA
// sections, processing instructions and declarations are passed over, so text
// inside them is never mistaken for a tag. Malformed markup is left for the
// parser to report.
std::optional<qsizetype> startTagWithTooManyAttributes(const QByteArray& document) {
    const auto skipPast = [&](qsizetype from, const char* end) {
        const qsizetype found = document.indexOf(end, from);
        return found < 0 ? document.size() : found + qsizetype(std::strlen(end));
    };
    for (qsizetype i = 0; i < document.size();) {
        if (document[i] != '<') {
            ++i;
            continue;
        }
        const QByteArrayView rest = QByteArrayView(document).sliced(i);
        if (rest.startsWith("<!--")) {
            i = skipPast(i + 4, "-->");
        } else if (rest.startsWith("<![CDATA[")) {
            i = skipPast(i + 9, "]]>");
        } else if (rest.startsWith("<?")) {
            i = skipPast(i + 2, "?>");
        } else if (rest.startsWith("<!")) {
            // A declaration, whose internal subset may hold ">" inside brackets.
            int brackets = 0;
            qsizetype j = i + 2;
            for (; j < document.size() && (document[j] != '>' || brackets > 0); ++j) {
                brackets += document[j] == '[' ? 1 : document[j] == ']' ? -1 : 0;
            }
            i = j + 1;
        } else {
            int attributes = 0;
            char quote = 0;
            qsizetype j = i + 1;
            for (; j < document.size() && (quote != 0 || document[j] != '>'); ++j) {
                const char c = document[j];
                if (quote != 0) {
                    quote = c == quote ? 0 : quote;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '=' && ++attributes > kMaximumAttributes) {
                    return i;
                }
            }
            i = j + 1;
        }
    }
    return std::nullopt;
}

// The line (from 1) and column (from 1) of `offset` in `document`. The column
// counts characters, as the parser's own errors do, so one text gives one
// column whichever check refuses it.
std::pair<int, int> lineAndColumn(const QByteArray& document, qsizetype offset) {
    const QByteArrayView before = QByteArrayView(document).first(offset);
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    const QByteArrayView line = before.sliced(lineStart);
    const auto characters = std::count_if(line.begin(), line.end(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    });
    return {int(before.count('\n')) + 1, int(characters) + 1};
}

// Errors are collected from the context after the parse, not printed.
void onMessage(void*, const char*, ...) {}

bool hasUnpairedSurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        if (unit.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate()) {
                return true;
            }
            ++i;
        } else if (unit.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

}  // namespace

XMLBuilder::XMLBuilder(const QString& text, std::shared_ptr<const XMLStyler> styler,
                       XMLParsingOptions options, const StringStyle& baseStyle)
    : options_(options), wrapped_(!options.contains(XMLParsingOptions::doNotWrapXML())) {
    if (!styler) {
        qFatal("Invalid Style Stack");
    }
    // Text that holds half a surrogate pair has no UTF-8 form; it is left empty
    // here and reported as a parse error instead of ending the process.
    encodable_ = !hasUnpairedSurrogate(text);
    if (encodable_) {
        if (wrapped_) {
            document_ =
                QByteArray("<") + kTopLevelContainer + ">" + text.toUtf8() + "</" + kTopLevelContainer + ">";
        } else {
            document_ = text.toUtf8();
        }
    }
    xmlStylers_.push_back(std::move(styler));
    StringStyle base = baseStyle;
    base.xmlStyler.reset();
    styles_.push_back(std::move(base));
}

XMLBuilder::~XMLBuilder() = default;

const StringStyle& XMLBuilder::currentStyle() const {
    if (styles_.empty()) {
        qFatal("Invalid Style Stack");
    }
    return styles_.back();
}

const std::shared_ptr<const XMLStyler>& XMLBuilder::currentStyler() const {
    if (xmlStylers_.empty()) {
        qFatal("Invalid Style Stack");
    }
    return xmlStylers_.back();
}

void XMLBuilder::flush() {
    if (!currentString_) {
        return;
    }
    attributedString_.append(currentStyle().makeAttributedString(QString::fromUtf8(*currentString_)));
    currentString_.reset();
}

void XMLBuilder::characters(const char* bytes, int length) {
    if (!currentString_) {
        currentString_.emplace();
    }
    currentString_->append(bytes, length);
}

void XMLBuilder::startElement(const QString& name, const XMLAttributes& attributes) {
    flush();
    const bool isWrapper = wrapped_ && depth_++ == 0;
    if (isWrapper) {
        return;
    }
    if (static_cast<int>(styles_.size()) > kMaximumDepth) {
        stopWithError(XML_ERR_INTERNAL_ERROR,
                      QStringLiteral("Excessive depth in document: %1").arg(kMaximumDepth));
        return;
    }
    const std::shared_ptr<const XMLStyler> styler = currentStyler();
    const StringStyle& current = currentStyle();
    StringStyle next = current;
    if (const std::optional<StringStyle> answer = styler->style(name, attributes, current)) {
        next.merge(*answer);
    }
    // An element's style may bring its own rules for what lies inside it.
    xmlStylers_.push_back(next.xmlStyler ? next.xmlStyler : styler);
    next.xmlStyler.reset();
    styles_.push_back(std::move(next));
    if (const std::optional<Piece> prefix = styler->prefix(name, attributes)) {
        prefix->append(attributedString_, styles_.back());
    }
}

void XMLBuilder::endElement(const QString& name) {
    flush();
    const bool isWrapper = wrapped_ && --depth_ == 0;
    if (isWrapper) {
        return;
    }
    if (const std::optional<Piece> suffix = currentStyler()->suffix(name)) {
        suffix->append(attributedString_, currentStyle());
    }
    if (styles_.size() < 2 || xmlStylers_.size() < 2) {
        qFatal("Invalid Style Stack");
    }
    styles_.pop_back();
    xmlStylers_.pop_back();
}

void XMLBuilder::undeclaredEntity(const QString& name) {
    stopWithError(XML_ERR_UNDECLARED_ENTITY, QStringLiteral("Entity '%1' not defined").arg(name));
}

void XMLBuilder::stopWithError(int code, const QString& message) {
    if (builderError_) {
        return;
    }
    auto* parser = static_cast<xmlParserCtxtPtr>(parser_);
    builderError_ = XMLBuilderError{code, message, parser->input ? parser->input->line : 0,
                                    parser->input ? parser->input->col : 0};
    xmlStopParser(parser);
}

XMLParseResult XMLBuilder::parseAttributedString() {
    if (!encodable_) {
        return {std::nullopt, XMLBuilderError{-1, QStringLiteral("Unable to convert to UTF8"), 0, 0}};
    }
    if (const std::optional<qsizetype> tag = startTagWithTooManyAttributes(document_)) {
        auto [line, column] = lineAndColumn(document_, *tag);
        if (line == 1 && wrapped_) {
            column -= kWrapperStartTagLength;
        }
        return {
            std::nullopt,
            XMLBuilderError{
                XML_ERR_INTERNAL_ERROR,
                QStringLiteral("Too many attributes on one element: more than %1").arg(kMaximumAttributes),
                line, column}};
    }
    xmlSAXHandler handler{};
    // Plain (namespace-unaware) callbacks: a prefixed name such as "DMK:tab" is one name.
    handler.initialized = 1;
    handler.startElement = onStartElement;
    handler.endElement = onEndElement;
    handler.characters = onCharacters;
    handler.ignorableWhitespace = onCharacters;
    handler.cdataBlock = onCDataBlock;
    handler.reference = onReference;
    handler.warning = onMessage;
    handler.error = onMessage;
    handler.fatalError = onMessage;

    xmlParserCtxtPtr context = xmlCreatePushParserCtxt(&handler, this, nullptr, 0, nullptr);
    if (!context) {
        return {std::nullopt, XMLBuilderError{XML_ERR_NO_MEMORY, QStringLiteral("Out of memory"), 0, 0}};
    }
    // No network, no external DTD, no entity substitution: tagged text is
    // styled where it stands and never reaches out for more.
    xmlCtxtUseOptions(context, XML_PARSE_NONET);
    parser_ = context;
    const int status = xmlParseChunk(context, document_.constData(), static_cast<int>(document_.size()), 1);
    const bool wellFormed = status == XML_ERR_OK && context->wellFormed;

    XMLParseResult result;
    if (wellFormed) {
        flush();
        result.attributedString = std::move(attributedString_);
    } else {
        XMLBuilderError error;
        if (builderError_) {
            error = *builderError_;
        } else if (const xmlError* last = xmlCtxtGetLastError(context)) {
            error.code = last->code;
            error.message = QString::fromUtf8(last->message ? last->message : "").trimmed();
            error.line = last->line;
            error.column = last->int2;
        } else {
            error.code = status;
        }
        if (error.line == 1 && wrapped_) {
            error.column -= kWrapperStartTagLength;
        }
        result.error = std::move(error);
    }
    parser_ = nullptr;
    // Declarations in a document type are kept by the parser in a document of
    // its own even in this mode; it is ours to free.
    if (context->myDoc) {
        xmlFreeDoc(context->myDoc);
        context->myDoc = nullptr;
    }
    xmlFreeParserCtxt(context);
    return result;
}

XMLParseResult composedOfXML(const QString& xml, const std::optional<StringStyle>& baseStyle,
                             std::shared_ptr<const XMLStyler> styler, XMLParsingOptions options) {
    XMLBuilder builder(xml, styler ? std::move(styler) : defaultXMLStyler(), options,
                       baseStyle.value_or(StringStyle()));
    return builder.parseAttributedString();
}

XMLParseResult composedOfXML(const QString& xml, const std::optional<StringStyle>& baseStyle,
                             std::vector<XMLStyleRule> rules, XMLParsingOptions options) {
    return composedOfXML(xml, baseStyle, std::make_shared<const XMLStyleRule::Styler>(std::move(rules)),
                         options);
}

}  // namespace damask
