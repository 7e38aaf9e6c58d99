/*
 * Checks Loom's conversions against the cmark command-line program byte for byte: HTML for each
 * sample under each option set, the streaming HTML renderer at several read sizes, and the LaTeX,
 * groff, CommonMark and XML renderers. readerOf and streamed adapt a byte array to the streaming
 * reader and writer callbacks and join the written pieces for comparison. Further tests pin down
 * how the stream reports a failed read or write, how bytes that are not UTF-8 come out, empty and
 * NUL input, raw HTML omission, option bit values and their set operations, and the
 * attributed-string output with the default and a given stylesheet.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <algorithm>
#include <cstring>

#include "Loom/HtmlStream.h"
#include "Loom/Loom.h"
#include "Loom/TextAttributes.h"
#include "tests/Loom/LoomTestSupport.h"

namespace loom {
namespace {

using namespace loom::testing;

// Markdown of our own covering every block and inline construct, with the
// corner cases where renderers tend to differ.
const std::vector<QByteArray> kSamples = {
    "",
    "plain paragraph\n",
    "two\nlines\n\nand a second paragraph\n",
    "# H1\n## H2 ##\n### H3\n#### H4\n##### H5\n###### H6\n####### not a heading\n",
    "Setext one\n==========\n\nSetext two\n---\n",
    "> quote\n> > nested quote\n>\n> back out\n",
    "- a\n- b\n  - nested\n    1. deep\n- c\n",
    "7. seven\n8. eight\n\n   still eight\n9. nine\n",
    "* loose\n\n* list\n",
    "    indented code\n      more\n",
    "```python title\ndef f():\n    return 1 < 2\n```\n",
    "~~~\nunterminated fence\n",
    "***\n- - -\n___\n",
    "*em* **strong** ***both*** _under_ __score__\n",
    "`code` and ``double `tick` code``\n",
    "[link](http://example.com \"Title\") [empty]() <http://auto.link> <mail@example.com>\n",
    "![alt *text*](img.png 'img title')\n",
    "[ref]\n\n[ref]: /url \"ref title\"\n",
    "hard  \nbreak and back\\\nslash\n",
    "<div>\nraw *html* block\n</div>\n\ninline <span class=\"x\">html</span> here\n",
    "<script>alert(1)</script>\n\n[js](javascript:alert(1))\n",
    "Entities &amp; &copy; &#35; &#x41; &bogus;\n",
    "Escapes \\* \\_ \\` \\# \\[ \\\\\n",
    "\"Smart\" quotes -- dashes --- and... 'single'\n",
    "Unicode: \xc3\xa9t\xc3\xa9, \xe2\x82\xac, \xf0\x9f\x98\x80 and tabs\tinside\n",
    "a\0b after NUL\n",
    "line one\r\nline two\rline three\n",
    "1) paren list\n2) second\n\n- [ ] not a task list in CommonMark\n",
    "\\> not a quote\n\n   > indented quote\n",
    "Text with a very long line that goes on and on so that renderers with a width have to wrap it "
    "somewhere sensible, perhaps more than once, before it finally ends.\n",
    "| not | a | table |\n|---|---|---|\n| in | core | CommonMark |\n",
    "*unclosed emphasis and **mixed* nesting**\n",
    "- \n- item after an empty one\n",
    "> - list in quote\n>   ```\n>   code in list in quote\n>   ```\n",
};

// One option set paired with the cmark flags that should produce the same output.
struct OptionCase {
    const char* name;
    LoomOptions options;
    QStringList flags;
};

const std::vector<OptionCase> kOptionCases = {
    {"default", LoomOptions::defaultOptions, {}},
    {"unsafe", LoomOptions::unsafe, {"--unsafe"}},
    {"smart", LoomOptions::smartPunctuation, {"--smart"}},
    {"smartUnsafe", LoomOptions::smartPunctuationUnsafe, {"--smart", "--unsafe"}},
    {"hardbreaks", LoomOptions::hardLineBreaks, {"--hardbreaks"}},
    {"sourcepos", LoomOptions::sourcePosition, {"--sourcepos"}},
    {"validate", LoomOptions::validateUTF8, {"--validate-utf8"}},
};

TEST(MarkdownToHTML, MatchesTheCmarkProgramByteForByteForEverySampleAndOption) {
    for (const OptionCase& option : kOptionCases) {
        for (const QByteArray& sample : kSamples) {
            const LoomResult<QString> html = Loom(QString::fromUtf8(sample)).markdownToHTML(option.options);
            // ASSERT ends the whole test at the first failed conversion, while the EXPECT below
            // carries on through the remaining samples.
            ASSERT_TRUE(html.ok()) << option.name << ": " << sample.toStdString();
            EXPECT_EQ(html->toUtf8(), runCmark(option.flags, sample))
                << option.name << ": " << sample.toStdString();
        }
    }
}

// Reads `markdown` at most `readSize` bytes at a time; `markdown` must
// outlive the reader.
MarkdownReader readerOf(const QByteArray& markdown, qsizetype readSize) {
    // markdown is captured by reference, hence the lifetime rule; at is the read offset kept
    // across calls by the mutable lambda. Each call copies the least of capacity, readSize and
    // what remains, and gives 0 once all is read. Example: 5 bytes at readSize 2 come as 2, 2, 1,
    // then 0.
    return [&markdown, readSize, at = qsizetype(0)](char* buffer, qsizetype capacity) mutable {
        const qsizetype count = std::min({capacity, readSize, markdown.size() - at});
        std::memcpy(buffer, markdown.constData() + at, static_cast<std::size_t>(count));
        at += count;
        return count;
    };
}

// `markdown` streamed to HTML, read `readSize` bytes at a time; the pieces
// written are joined, and the largest is kept in `largestPiece`.
LoomResult<QByteArray> streamed(const QByteArray& markdown, LoomOptions options, qsizetype readSize,
                                qsizetype* largestPiece = nullptr) {
    QByteArray html;
    // The writer appends each piece and accepts it by returning true.
    const LoomResult<qint64> written = rendering::streamMarkdownToHTML(
        readerOf(markdown, readSize),
        [&](QByteArrayView piece) {
            html += piece;
            if (largestPiece != nullptr) {
                *largestPiece = std::max(*largestPiece, piece.size());
            }
            return true;
        },
        options);
    if (!written) {
        return written.error();
    }
    // The count the stream returns must equal the bytes actually written.
    EXPECT_EQ(*written, html.size());
    return html;
}

// Read a byte at a time, a few (sequences and "\r\n" cut between reads) or
// all at once, the stream gives what the cmark program gives.
TEST(MarkdownToHTMLStream, MatchesTheCmarkProgramByteForByteForEverySampleOptionAndReadSize) {
    for (const OptionCase& option : kOptionCases) {
        for (const QByteArray& sample : kSamples) {
            const QByteArray expected = runCmark(option.flags, sample);
            // Sizes 1, 2, 3 and 5 cut sequences at different points; 1 << 16 exceeds every sample,
            // so each is read in one call.
            for (const qsizetype readSize : {1, 2, 3, 5, 1 << 16}) {
                const LoomResult<QByteArray> html = streamed(sample, option.options, readSize);
                ASSERT_TRUE(html.ok()) << option.name << ": " << sample.toStdString();
                EXPECT_EQ(*html, expected)
                    << option.name << ", reads of " << readSize << ": " << sample.toStdString();
            }
        }
    }
}

// Bytes that are not UTF-8 read as the text the note would hold: each bad
// sequence one replacement character, as decoding the file into a string
// gives, wherever the reads cut it.
TEST(MarkdownToHTMLStream, BytesThatAreNotUtf8RenderAsTheirDecodedText) {
    const std::vector<QByteArray> samples = {"caf\xc3 *au* lait\n",          "\xff\xfe bytes\n",
                                             "cut \xe2\x82 sequence\n",      "surrogate \xed\xa0\x80\n",
                                             "overlong \xc0\xaf slash\n",    "ends cut \xf0\x9f\x98",
                                             "# ok \xe2\x82\xac then \x80\n"};
    for (const QByteArray& sample : samples) {
        // The reference here is the in-memory conversion of the decoded string, not the cmark
        // program.
        const QByteArray expected =
            Loom(QString::fromUtf8(sample)).markdownToHTML(LoomOptions::unsafe)->toUtf8();
        for (const qsizetype readSize : {1, 2, 1 << 16}) {
            const LoomResult<QByteArray> html = streamed(sample, LoomOptions::unsafe, readSize);
            ASSERT_TRUE(html.ok()) << sample.toStdString();
            EXPECT_EQ(*html, expected) << "reads of " << readSize << ": " << sample.toStdString();
        }
    }
}

// The page goes out as it is made: a long note is written in many pieces,
// none of them near the whole page.
TEST(MarkdownToHTMLStream, ALongNoteIsWrittenInPiecesFarSmallerThanThePage) {
    QByteArray markdown;
    // 20000 sections make a page many times any single read; the largest piece must stay under an
    // eighth of the whole page.
    for (int section = 0; section < 20000; ++section) {
        markdown +=
            "## Section " + QByteArray::number(section) + "\n\nSome *text* and `code`.\n\n> a quote\n\n";
    }
    qsizetype largest = 0;
    const LoomResult<QByteArray> html = streamed(markdown, LoomOptions::unsafe, 1 << 16, &largest);
    ASSERT_TRUE(html.ok());
    EXPECT_EQ(*html, runCmark({"--unsafe"}, markdown));
    EXPECT_LT(largest, html->size() / 8);
}

TEST(MarkdownToHTMLStream, AFailedReadOrWriteStopsTheRenderingAndSaysWhich) {
    int writes = 0;
    const auto countedWriter = [&writes](bool taken) -> HtmlWriter {
        return [&writes, taken](QByteArrayView) {
            ++writes;
            return taken;
        };
    };
    const LoomResult<qint64> unread = rendering::streamMarkdownToHTML(
        [](char*, qsizetype) { return qsizetype(-1); }, countedWriter(true), LoomOptions::none());
    ASSERT_FALSE(unread.ok());
    EXPECT_EQ(unread.error(), LoomErrors::markdownReadError);
    EXPECT_EQ(writes, 0);

    QByteArray markdown;
    // Enough input that a rendering ignoring the refusal would write again; the refused first
    // piece must be the only write.
    for (int paragraph = 0; paragraph < 50000; ++paragraph) {
        markdown += "paragraph " + QByteArray::number(paragraph) + "\n\n";
    }
    const LoomResult<qint64> unwritten = rendering::streamMarkdownToHTML(
        readerOf(markdown, 1 << 16), countedWriter(false), LoomOptions::none());
    ASSERT_FALSE(unwritten.ok());
    EXPECT_EQ(unwritten.error(), LoomErrors::htmlWriteError);
    EXPECT_EQ(writes, 1);
}

TEST(MarkdownToText, OtherRenderersMatchTheCmarkProgramAtEachWidth) {
    for (const QByteArray& sample : kSamples) {
        const Loom loom(QString::fromUtf8(sample));
        // Width 0 leaves lines unwrapped, while 40 makes the renderers wrap the long sample.
        for (int width : {0, 40}) {
            const QStringList wrap{QStringLiteral("--width"), QString::number(width)};
            EXPECT_EQ(loom.markdownToLaTeX(LoomOptions::none(), width)->toUtf8(),
                      runCmark(QStringList{"-t", "latex"} + wrap, sample))
                << sample.toStdString();
            EXPECT_EQ(loom.markdownToGroff(LoomOptions::none(), width)->toUtf8(),
                      runCmark(QStringList{"-t", "man"} + wrap, sample))
                << sample.toStdString();
            EXPECT_EQ(loom.markdownToCommonMark(LoomOptions::none(), width)->toUtf8(),
                      runCmark(QStringList{"-t", "commonmark"} + wrap, sample))
                << sample.toStdString();
        }
        // XML takes no width, so it is checked once per sample, with source positions.
        EXPECT_EQ(loom.markdownToXML(LoomOptions::sourcePosition)->toUtf8(),
                  runCmark({"-t", "xml", "--sourcepos"}, sample))
            << sample.toStdString();
    }
}

TEST(MarkdownToText, OurCommonMarkOutputRendersAsTheCmarkProgramRendersIt) {
    for (const QByteArray& sample : kSamples) {
        // Renders each sample to CommonMark, then requires that Loom and cmark give the same HTML
        // for that output.
        const QString roundTrip =
            *Loom(QString::fromUtf8(sample)).markdownToCommonMark(LoomOptions::unsafe, 0);
        EXPECT_EQ(Loom(roundTrip).markdownToHTML(LoomOptions::unsafe)->toUtf8(),
                  runCmark({"--unsafe"}, roundTrip.toUtf8()))
            << sample.toStdString();
    }
}

TEST(MarkdownToHTML, EmptyTextGivesEmptyHTML) {
    // A Loom made without text still succeeds, with an empty string.
    const LoomResult<QString> html = Loom().markdownToHTML(LoomOptions::none());
    ASSERT_TRUE(html.ok());
    EXPECT_EQ(*html, QString());
}

TEST(MarkdownToHTML, TextAfterAnEmbeddedNulIsRenderedWithTheNulReplaced) {
    // The NUL sits inside a QString and so reaches the renderer, coming out as U+FFFD instead of
    // ending the text.
    const LoomResult<QString> html = Loom(QStringLiteral("before") + QChar(0) + QStringLiteral(" *after*"))
                                         .markdownToHTML(LoomOptions::none());
    EXPECT_EQ(*html, QStringLiteral("<p>before\uFFFD <em>after</em></p>\n"));
}

TEST(MarkdownToHTML, RawHtmlIsOmittedByDefaultAndKeptWhenUnsafe) {
    const Loom loom(QStringLiteral("<b>x</b>\n\n<div>y</div>\n"));
    // Each inline tag becomes its own comment inside the paragraph, and the whole HTML block
    // becomes one comment line.
    EXPECT_EQ(*loom.markdownToHTML(LoomOptions::none()),
              QStringLiteral(
                  "<p><!-- raw HTML omitted -->x<!-- raw HTML omitted --></p>\n<!-- raw HTML omitted -->\n"));
    EXPECT_EQ(*loom.markdownToHTML(LoomOptions::unsafe), QStringLiteral("<p><b>x</b></p>\n<div>y</div>\n"));
}

TEST(MarkdownToHTML, OptionBitsWithoutAMemberReachCmarkUnchanged) {
    // 1 << 4 (CMARK_OPT_NOBREAKS) has no member here; cmark renders soft breaks as spaces with it.
    const LoomOptions options(LoomOptions::unsafe.rawValue | (1 << 4));
    // 131072 is the unsafe bit and 16 the added one; the sum passes through untouched.
    EXPECT_EQ(options.rawValue, 131072 | 16);
    EXPECT_EQ(*Loom(QStringLiteral("a\nb")).markdownToHTML(options), QStringLiteral("<p>a b</p>\n"));
}

TEST(MarkdownToAST, GivesTheCallerADocumentTree) {
    const LoomResult<CmarkTree> tree = Loom(QStringLiteral("# x")).markdownToAST(LoomOptions::none());
    ASSERT_TRUE(tree.ok());
    // The tree is handed to the caller as a pointer; non-null means a parsed document came back.
    EXPECT_NE(tree->get(), nullptr);
}

TEST(LoomOptions, SetAlgebraWorksOnTheRawWord) {
    EXPECT_EQ(LoomOptions::smartPunctuationUnsafe, LoomOptions::smartPunctuation | LoomOptions::unsafe);
    EXPECT_TRUE(LoomOptions::smartPunctuationUnsafe.contains(LoomOptions::smartPunctuation));
    EXPECT_TRUE(LoomOptions::smartPunctuationUnsafe.contains(LoomOptions::unsafe));
    EXPECT_FALSE(LoomOptions::smartPunctuation.contains(LoomOptions::smartPunctuationUnsafe));
    EXPECT_EQ((LoomOptions::smartPunctuationUnsafe & LoomOptions::unsafe), LoomOptions::unsafe);
    EXPECT_EQ((LoomOptions::smartPunctuationUnsafe ^ LoomOptions::unsafe), LoomOptions::smartPunctuation);
    EXPECT_EQ(LoomOptions::smartPunctuationUnsafe.subtracting(LoomOptions::smartPunctuation),
              LoomOptions::unsafe);
    EXPECT_TRUE(LoomOptions::none().isEmpty());
    // A word with all low 31 bits set contains every member, and -1 is kept as given.
    EXPECT_TRUE(LoomOptions(0x7fffffff).isSuperset(LoomOptions::validateUTF8 | LoomOptions::normalize));
    EXPECT_EQ(LoomOptions(-1).rawValue, -1);
    // These values must equal cmark's option bits, since rawValue is handed to cmark unchanged.
    const std::vector<std::pair<LoomOptions, int>> raw = {{LoomOptions::defaultOptions, 0},
                                                          {LoomOptions::sourcePosition, 2},
                                                          {LoomOptions::hardLineBreaks, 4},
                                                          {LoomOptions::safe, 8},
                                                          {LoomOptions::unsafe, 131072},
                                                          {LoomOptions::normalize, 256},
                                                          {LoomOptions::validateUTF8, 512},
                                                          {LoomOptions::smartPunctuation, 1024},
                                                          {LoomOptions::smartPunctuationUnsafe, 132096}};
    for (const auto& [option, value] : raw) {
        EXPECT_EQ(option.rawValue, value);
    }
}

TEST(MarkdownToAttributedString, DefaultStylesheetSetsHelveticaForTextAndMenloForCode) {
    const LoomResult<AttributedString> text = Loom(QStringLiteral("plain `code`\n\n```\nblock\n```\n"))
                                                  .markdownToAttributedString(LoomOptions::none());
    ASSERT_TRUE(text.ok());
    // Inline code keeps its text without backticks, and the fenced block ends with a newline.
    EXPECT_EQ(text->string(), QStringLiteral("plain code\nblock\n"));
    const auto familyAt = [&](qsizetype index) {
        return platform::findAttributeOf<platform::Font>(text->attributes(index), attribute::kFont)
            ->families()
            .front();
    };
    EXPECT_EQ(familyAt(0), QStringLiteral("Helvetica"));
    // Counting "plain code\nblock\n": index 6 is the first letter of the inline code and 11 the
    // first letter of the fenced block, after the newline at 10.
    EXPECT_EQ(familyAt(6), QStringLiteral("Menlo"));
    EXPECT_EQ(familyAt(11), QStringLiteral("Menlo"));
}

TEST(MarkdownToAttributedString, AGivenStylesheetReplacesTheDefaultAndLinksStay) {
    const LoomResult<AttributedString> text =
        Loom(QStringLiteral("[x](http://example.com/)"))
            .markdownToAttributedString(LoomOptions::none(),
                                        QStringLiteral("* { font-family: Courier; color: #ff0000 }"));
    ASSERT_TRUE(text.ok());
    ASSERT_EQ(text->string(), QStringLiteral("x\n"));
    const auto& attributes = text->attributes(0);
    EXPECT_EQ(platform::findAttributeOf<platform::Font>(attributes, attribute::kFont)->families().front(),
              QStringLiteral("Courier"));
    EXPECT_EQ(*platform::findAttributeOf<QUrl>(attributes, attribute::kLink), QUrl("http://example.com/"));
}

}  // namespace
}  // namespace loom
