#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/PlistScalarText.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/PropertyListFileRead.h"
#include "Platform/Foundation/RegularFile.h"

namespace platform::PropertyList {
namespace {

// What the parser may do: never touch the network, never load or apply a DTD,
// never substitute entities (so a document cannot pull in files or grow
// without bound), and keep its complaints out of the terminal; the reason of a
// failure is taken from the parser context instead.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

void initializeParserOnce() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

struct DocumentDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct ContextDeleter {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

std::string_view nameOf(const xmlNode* node) {
    return reinterpret_cast<const char*>(node->name);
}

std::string_view textOf(const xmlNode* node) {
    return node->content != nullptr ? reinterpret_cast<const char*>(node->content) : "";
}

bool isBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Optional whitespace, an optional sign and decimal digits: an integer as
// other writers spell it, whatever its size.
bool isDecimalInteger(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return false;
    }
    text = text.substr(first, last - first + 1);
    if (text.front() == '-' || text.front() == '+') {
        text.remove_prefix(1);
    }
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool isText(const xmlNode* node) {
    return node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE;
}

// Decoded bytes of streamed data handed on at a time: the parser gives text
// a few hundred characters at a time, a file takes writes of this size.
constexpr std::size_t kStreamedSlice = std::size_t(64) << 10;

// One <data> value whose bytes go to a receiver as the parser meets its text,
// hung on the element's node (its _private) until the reader takes it.
struct StreamedData {
    explicit StreamedData(std::unique_ptr<DataReceivers::Value> receiver) : value(std::move(receiver)) {}

    std::unique_ptr<DataReceivers::Value> value;
    Base64::Decoder decoder;
    std::vector<std::uint8_t> pending;
    // Not Base64.
    bool bad = false;
    // Refused by its receiver.
    bool unkept = false;

    void add(std::string_view text) {
        if (bad || unkept) {
            return;
        }
        bad = !decoder.add(text, pending);
        if (!bad && pending.size() >= kStreamedSlice) {
            handOn();
        }
    }

    void finish() {
        bad = bad || !decoder.finish(pending);
        if (!bad && !unkept) {
            handOn();
        }
    }

private:
    void handOn() {
        unkept = !pending.empty() && !value->take(pending);
        pending.clear();
    }
};

// What a streaming parse keeps beside the parser: the receivers, the values
// begun, and the text handlers it stands in for.
struct Streaming {
    DataReceivers* receivers = nullptr;
    std::vector<std::unique_ptr<StreamedData>> values;
    charactersSAXFunc characters = nullptr;
    charactersSAXFunc ignorableWhitespace = nullptr;
    cdataBlockSAXFunc cdataBlock = nullptr;
};

// How deep the elements open at the parser's place nest. The parser follows
// any depth once long texts lift its own bound, and the tree it builds is
// read a level per call: the nesting is bounded here, as the elements
// begin, before any of that.
struct Nesting {
    startElementNsSAX2Func startElement = nullptr;
    endElementNsSAX2Func endElement = nullptr;
    // Every element open, and the arrays and dictionaries among them.
    int elements = 0;
    int containers = 0;
    // Where the parse was stopped for an element too deep; 0 while it was not.
    int tooDeepAt = 0;
};

// What a parse keeps beside the parser (its context's _private).
struct ParseState {
    Nesting nesting;
    // Null unless <data> goes to receivers.
    Streaming* streaming = nullptr;
};

ParseState& stateOf(void* context) {
    return *static_cast<ParseState*>(static_cast<xmlParserCtxt*>(context)->_private);
}

bool isContainer(const xmlChar* name) {
    const std::string_view element = reinterpret_cast<const char*>(name);
    return element == "array" || element == "dict";
}

// The <plist> element and a value's own element hold the containers; an
// element deeper than those can be in no property list.
constexpr int kDeepestElement = kDeepestNesting + 2;

void startElement(void* context, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri,
                  int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                  const xmlChar** attributes) {
    auto* parser = static_cast<xmlParserCtxt*>(context);
    Nesting& nesting = stateOf(context).nesting;
    const int containers = nesting.containers + (isContainer(name) ? 1 : 0);
    if (containers > kDeepestNesting || nesting.elements + 1 > kDeepestElement) {
        nesting.tooDeepAt = xmlSAX2GetLineNumber(context);
        xmlStopParser(parser);
        return;
    }
    nesting.containers = containers;
    ++nesting.elements;
    nesting.startElement(context, name, prefix, uri, namespaceCount, namespaces, attributeCount,
                         defaultedCount, attributes);
}

void endElement(void* context, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri) {
    Nesting& nesting = stateOf(context).nesting;
    nesting.containers -= isContainer(name) ? 1 : 0;
    --nesting.elements;
    nesting.endElement(context, name, prefix, uri);
}

// The text of a <data> element goes to its receiver instead of into the tree;
// other text is added as the parser would.
bool streamText(void* context, const xmlChar* text, int length) {
    auto* parser = static_cast<xmlParserCtxt*>(context);
    Streaming* streaming = stateOf(context).streaming;
    xmlNode* node = parser->node;
    if (node == nullptr || node->type != XML_ELEMENT_NODE || nameOf(node) != "data") {
        return false;
    }
    if (node->_private == nullptr) {
        streaming->values.push_back(std::make_unique<StreamedData>(streaming->receivers->begin()));
        node->_private = streaming->values.back().get();
    }
    static_cast<StreamedData*>(node->_private)
        ->add(std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
    return true;
}

void streamCharacters(void* context, const xmlChar* text, int length) {
    if (!streamText(context, text, length)) {
        stateOf(context).streaming->characters(context, text, length);
    }
}

void streamIgnorableWhitespace(void* context, const xmlChar* text, int length) {
    if (!streamText(context, text, length)) {
        stateOf(context).streaming->ignorableWhitespace(context, text, length);
    }
}

void streamCdataBlock(void* context, const xmlChar* text, int length) {
    if (!streamText(context, text, length)) {
        stateOf(context).streaming->cdataBlock(context, text, length);
    }
}

class Reader {
public:
    explicit Reader(ReadOptions options) : options_(options) {}

    std::string error;

    std::optional<PlistValue> root(const xmlNode* node) {
        if (nameOf(node) != "plist") {
            return value(node);
        }
        const xmlNode* only = nullptr;
        if (!forEachElement(node, [&](const xmlNode* child) {
                if (only != nullptr) {
                    return fail(child, "the <plist> element holds more than one value");
                }
                only = child;
                return true;
            })) {
            return std::nullopt;
        }
        if (only == nullptr) {
            fail(node, "the <plist> element holds no value");
            return std::nullopt;
        }
        return value(only);
    }

private:
    ReadOptions options_;
    // Where the value being read stands: dictionary keys and array places.
    std::vector<std::string> path_;

    bool fail(const xmlNode* node, const std::string& reason) {
        if (error.empty()) {
            error = "line " + std::to_string(xmlGetLineNo(node)) + ": " + reason;
        }
        return false;
    }

    // Calls `visit` for each child element of a container. Whitespace,
    // comments and processing instructions between them are layout; anything
    // else is refused.
    template <typename Visit>
    bool forEachElement(const xmlNode* parent, Visit visit) {
        for (const xmlNode* child = parent->children; child != nullptr; child = child->next) {
            if (child->type == XML_ELEMENT_NODE) {
                if (!visit(child)) {
                    return false;
                }
            } else if (isText(child) && !isBlank(textOf(child))) {
                return fail(child, "unexpected text in <" + std::string(nameOf(parent)) + ">");
            } else if (child->type == XML_ENTITY_REF_NODE) {
                return fail(child, "entity references are not allowed");
            }
        }
        return true;
    }

    // The character content of a leaf element such as <string> or <integer>.
    std::optional<std::string> text(const xmlNode* node) {
        std::string out;
        for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
            if (isText(child)) {
                out += textOf(child);
            } else if (child->type == XML_ELEMENT_NODE) {
                fail(child, "unexpected <" + std::string(nameOf(child)) + "> inside <" +
                                std::string(nameOf(node)) + ">");
                return std::nullopt;
            } else if (child->type == XML_ENTITY_REF_NODE) {
                fail(child, "entity references are not allowed");
                return std::nullopt;
            }
        }
        return out;
    }

    std::optional<PlistValue> value(const xmlNode* node) {
        const std::string_view name = nameOf(node);
        if (name == "dict") {
            return dictionary(node);
        }
        if (name == "array") {
            return array(node);
        }
        if (name == "true" || name == "false") {
            const auto content = text(node);
            if (!content) {
                return std::nullopt;
            }
            if (!isBlank(*content)) {
                fail(node, "<" + std::string(name) + "/> must be empty");
                return std::nullopt;
            }
            return PlistValue(name == "true");
        }
        if (name != "string" && name != "integer" && name != "real" && name != "date" && name != "data") {
            fail(node,
                 name == "key" ? "<key> outside a <dict>" : "unknown element <" + std::string(name) + ">");
            return std::nullopt;
        }
        const auto content = text(node);
        if (!content) {
            return std::nullopt;
        }
        if (name == "string") {
            return PlistValue(*content);
        }
        if (name == "integer") {
            const auto integer = PlistScalarText::parseInteger(*content);
            if (!integer && options_.wideIntegersAsReals && isDecimalInteger(*content)) {
                return scalar(node, PlistScalarText::parseReal(*content), "bad integer", *content);
            }
            return scalar(node, integer, "bad integer", *content);
        }
        if (name == "real") {
            return scalar(node, PlistScalarText::parseReal(*content), "bad real", *content);
        }
        if (name == "date") {
            return scalar(node, PlistScalarText::parseDate(*content), "bad date", *content);
        }
        if (node->_private != nullptr) {
            return streamed(node, *static_cast<StreamedData*>(node->_private));
        }
        return scalar(node, Base64::decode(*content), "bad Base64 in <data>", "");
    }

    std::optional<PlistValue> streamed(const xmlNode* node, StreamedData& data) {
        data.finish();
        if (data.bad) {
            fail(node, "bad Base64 in <data>");
            return std::nullopt;
        }
        if (data.unkept) {
            fail(node, "the bytes of <data> could not be kept");
            return std::nullopt;
        }
        options_.dataReceivers->claim(path_, std::move(data.value));
        return PlistValue(PlistData());
    }

    template <typename T>
    std::optional<PlistValue> scalar(const xmlNode* node, std::optional<T> parsed, const std::string& reason,
                                     std::string_view content) {
        if (!parsed) {
            constexpr std::size_t kShown = 40;
            const std::string shown(content.substr(0, kShown));
            fail(node, content.empty() ? reason : reason + " \"" + shown + "\"");
            return std::nullopt;
        }
        return PlistValue(std::move(*parsed));
    }

    std::optional<PlistValue> array(const xmlNode* node) {
        PlistArray items;
        const bool ok = forEachElement(node, [&](const xmlNode* child) {
            path_.push_back(std::to_string(items.size()));
            auto item = value(child);
            path_.pop_back();
            if (!item) {
                return false;
            }
            items.push_back(std::move(*item));
            return true;
        });
        return ok ? std::optional<PlistValue>(std::move(items)) : std::nullopt;
    }

    std::optional<PlistValue> dictionary(const xmlNode* node) {
        PlistDict entries;
        std::optional<std::string> key;
        const xmlNode* keyNode = nullptr;
        const auto keyWithoutValue = [&] { return fail(keyNode, "<key> \"" + *key + "\" has no value"); };
        const bool ok = forEachElement(node, [&](const xmlNode* child) {
            if (nameOf(child) == "key") {
                if (key) {
                    return keyWithoutValue();
                }
                key = text(child);
                keyNode = child;
                return key.has_value();
            }
            if (!key) {
                return fail(child, "missing <key> before <" + std::string(nameOf(child)) + "> in <dict>");
            }
            path_.push_back(*key);
            auto item = value(child);
            path_.pop_back();
            if (!item) {
                return false;
            }
            entries.insert_or_assign(std::move(*key), std::move(*item));
            key.reset();
            return true;
        });
        if (!ok || (key && !keyWithoutValue())) {
            return std::nullopt;
        }
        return PlistValue(std::move(entries));
    }
};

std::string lastParserError(xmlParserCtxt* context) {
    const xmlError* last = xmlCtxtGetLastError(context);
    if (last == nullptr || last->message == nullptr) {
        return "not well-formed XML";
    }
    // Some messages run over several lines (a hex dump of the bad bytes); the
    // reason is one line.
    std::string message;
    for (const char* c = last->message; *c != '\0'; ++c) {
        const bool space = *c == '\n' || *c == ' ';
        if (!space) {
            message += *c;
        } else if (!message.empty() && message.back() != ' ') {
            message += ' ';
        }
    }
    while (!message.empty() && message.back() == ' ') {
        message.pop_back();
    }
    return "line " + std::to_string(last->line) + ": " + message;
}

bool setError(std::string* error, std::string reason) {
    if (error != nullptr) {
        *error = std::move(reason);
    }
    return false;
}

// Parses the document that `context` was made for with `options`, its
// nesting bounded, and the text of its <data> elements given to `streaming`
// when that is not null. Answers the tree, and in `tooDeepAt` the line of an
// element that nests too deep (0 for none), where the parse stopped.
xmlDoc* parseBounded(xmlParserCtxt* context, ReadOptions options, Streaming* streaming, int& tooDeepAt) {
    xmlCtxtUseOptions(context, kParseOptions | (options.longTexts ? XML_PARSE_HUGE : 0));
    ParseState state;
    state.streaming = streaming;
    xmlSAXHandler* handler = context->sax;
    state.nesting.startElement = handler->startElementNs;
    state.nesting.endElement = handler->endElementNs;
    handler->startElementNs = startElement;
    handler->endElementNs = endElement;
    if (streaming != nullptr) {
        streaming->characters = handler->characters;
        streaming->ignorableWhitespace = handler->ignorableWhitespace;
        streaming->cdataBlock = handler->cdataBlock;
        handler->characters = streamCharacters;
        handler->ignorableWhitespace = streamIgnorableWhitespace;
        handler->cdataBlock = streamCdataBlock;
    }
    context->_private = &state;
    xmlParseDocument(context);
    context->_private = nullptr;
    tooDeepAt = state.nesting.tooDeepAt;
    xmlDoc* parsed = context->myDoc;
    context->myDoc = nullptr;
    return parsed;
}

// The outcome of a parse: the tree's root, or the reason in `error`.
std::optional<PlistValue> readDocument(xmlParserCtxt* context, xmlDoc* parsed, int tooDeepAt,
                                       ReadOptions options, std::string* error) {
    std::unique_ptr<xmlDoc, DocumentDeleter> doc(parsed);
    if (tooDeepAt != 0) {
        setError(error, "line " + std::to_string(tooDeepAt) +
                            ": arrays and dictionaries nested deeper than " +
                            std::to_string(kDeepestNesting) + " levels");
        return std::nullopt;
    }
    if (!doc || !context->wellFormed) {
        setError(error, lastParserError(context));
        return std::nullopt;
    }
    const xmlNode* top = xmlDocGetRootElement(doc.get());
    if (top == nullptr) {
        setError(error, "the document has no root element");
        return std::nullopt;
    }
    Reader reader(options);
    auto value = reader.root(top);
    if (!value) {
        setError(error, reader.error);
    }
    return value;
}

// The document being parsed: text already in memory first (a file's slice
// read to look at its start, or a whole document), then the rest of the
// file, if there is one, as the parser asks for it.
struct Input {
    RegularFileReader* file;
    std::string_view first;
};

int readInput(void* context, char* buffer, int length) {
    auto* input = static_cast<Input*>(context);
    if (!input->first.empty()) {
        const std::size_t count = std::min(input->first.size(), static_cast<std::size_t>(length));
        std::memcpy(buffer, input->first.data(), count);
        input->first.remove_prefix(count);
        return static_cast<int>(count);
    }
    if (input->file == nullptr) {
        return 0;
    }
    const auto count = input->file->read(std::span(buffer, static_cast<std::size_t>(length)));
    return count ? static_cast<int>(*count) : -1;
}

int closeInput(void*) {
    return 0;
}

// A parser of `input`, which must outlive it. Text in memory takes the same
// way as a file, so that both are parsed alike.
std::unique_ptr<xmlParserCtxt, ContextDeleter> parserFor(Input& input) {
    initializeParserOnce();
    return std::unique_ptr<xmlParserCtxt, ContextDeleter>(
        xmlCreateIOParserCtxt(nullptr, nullptr, readInput, closeInput, &input, XML_CHAR_ENCODING_NONE));
}

// readFile with data receivers: the file a slice at a time, and the text of
// each <data> element to its receiver as it is met.
std::optional<PlistValue> readFileStreaming(const std::filesystem::path& path, ReadOptions options,
                                            std::string* error, FileReadFailure* failure) {
    RegularFileReader file(path, options.largestFile, options.finalLink);
    std::array<char, 64 * 1024> start{};
    const auto first = file.read(start);
    if (!first) {
        *failure = file.failure();
        setError(error, file.reason());
        return std::nullopt;
    }
    const std::string_view opening(start.data(), *first);
    // An empty file or a binary list gets the reason parseXml gives it.
    if (opening.empty() || opening.starts_with("bplist")) {
        return parseXml(opening, options, error);
    }
    Input input{&file, opening};
    const auto context = parserFor(input);
    if (!context) {
        setError(error, "out of memory");
        return std::nullopt;
    }
    Streaming streaming;
    streaming.receivers = options.dataReceivers;
    int tooDeepAt = 0;
    xmlDoc* parsed = parseBounded(context.get(), options, &streaming, tooDeepAt);
    if (file.failure() != FileReadFailure::None) {
        xmlFreeDoc(parsed);
        *failure = file.failure();
        setError(error, file.reason());
        return std::nullopt;
    }
    return readDocument(context.get(), parsed, tooDeepAt, options, error);
}

}  // namespace

std::optional<PlistValue> parseXml(std::string_view xml, std::string* error) {
    return parseXml(xml, ReadOptions{}, error);
}

std::optional<PlistValue> parseXml(std::string_view xml, ReadOptions options, std::string* error) {
    if (xml.starts_with("bplist")) {
        setError(error, "a binary property list; only XML property lists are read");
        return std::nullopt;
    }
    if (xml.size() > static_cast<std::size_t>(INT_MAX)) {
        setError(error, "the document is too large");
        return std::nullopt;
    }
    Input input{nullptr, xml};
    const auto context = parserFor(input);
    if (!context) {
        setError(error, "out of memory");
        return std::nullopt;
    }
    // Data receivers are for files read a slice at a time; text in memory is
    // read as it is.
    options.dataReceivers = nullptr;
    int tooDeepAt = 0;
    xmlDoc* parsed = parseBounded(context.get(), options, nullptr, tooDeepAt);
    return readDocument(context.get(), parsed, tooDeepAt, options, error);
}

std::optional<PlistValue> readFile(const std::filesystem::path& path, std::string* error) {
    return readFile(path, ReadOptions{}, error);
}

std::optional<PlistValue> readFile(const std::filesystem::path& path, ReadOptions options,
                                   std::string* error) {
    FileReadFailure failure = FileReadFailure::None;
    return readFile(path, options, error, &failure);
}

std::optional<PlistValue> readFile(const std::filesystem::path& path, ReadOptions options, std::string* error,
                                   FileReadFailure* failure) {
    if (options.dataReceivers != nullptr) {
        return readFileStreaming(path, options, error, failure);
    }
    const FileContents contents = readRegularFile(path, options.largestFile, options.finalLink);
    if (!contents.bytes) {
        *failure = contents.failure;
        setError(error, contents.reason);
        return std::nullopt;
    }
    return parseXml(*contents.bytes, options, error);
}

}  // namespace platform::PropertyList
