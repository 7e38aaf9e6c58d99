#include "Application/Editor/NoteHighlighter.h"

#include <QTextDocument>
#include <QTextLayout>

#include "Application/Editor/NoteLines.h"
#include "Application/Editor/Styles.h"
#include "Platform/Text/AttributedTextLayout.h"

namespace scrivloom {
namespace {

// What the highlighter keeps with each line.
class HighlightData final : public QTextBlockUserData {
public:
    // The highlighter generation it was made in; 0 once an edit made it stale.
    int generation = 0;
    bool hasFormats = false;
    std::vector<LinkSpan> links;
};

HighlightData* dataOf(const QTextBlock& block) {
    return static_cast<HighlightData*>(block.userData());
}

// What stands between `block` and the block before it in the note: a line
// break, or the whitespace of a long line held in several blocks, or nothing
// where such a line was cut between two characters.
QString separatorBefore(const QTextBlock& block) {
    if (!NoteLines::continuesLine(block)) {
        return QStringLiteral("\n");
    }
    const QChar joining = NoteLines::joinedBy(block);
    return joining.isNull() ? QString() : QString(joining);
}

}  // namespace

NoteHighlighter::NoteHighlighter(QTextDocument* document) : QObject(document), document_(document) {
    connect(document, &QTextDocument::contentsChange, this, &NoteHighlighter::contentsChanged);
    invalidateAll();
}

void NoteHighlighter::invalidateAll() {
    ++generation_;
    // Links keep the body font: only their colour and underline are theirs.
    const Styles& styles = Styles::shared();
    const QTextCharFormat link =
        platform::characterFormat(dark_ ? styles.linkAttributes(*dark_) : styles.linkAttributes());
    linkFormat_ = QTextCharFormat();
    for (const int property : {int(QTextFormat::ForegroundBrush), int(QTextFormat::TextUnderlineStyle),
                               int(QTextFormat::TextUnderlineColor)}) {
        if (link.hasProperty(property)) {
            linkFormat_.setProperty(property, link.property(property));
        }
    }
}

void NoteHighlighter::setDarkAppearance(std::optional<bool> dark) {
    if (dark != dark_) {
        dark_ = dark;
        invalidateAll();
    }
}

const BlockLinker& NoteHighlighter::linker() {
    if (!linker_ || linker_->rules() != customLinkRules) {
        linker_.emplace(customLinkRules);
    }
    return *linker_;
}

void NoteHighlighter::contentsChanged(int position, int charsRemoved, int charsAdded) {
    if (applyingFormats_ || document_ == nullptr) {
        return;
    }
    (void)charsRemoved;
    QTextBlock block = document_->findBlock(position);
    for (int i = 0; i < kContextLines && block.previous().isValid(); ++i) {
        block = block.previous();
    }
    const QTextBlock changedEnd = document_->findBlock(position + charsAdded);
    QTextBlock end = changedEnd.isValid() ? changedEnd : document_->lastBlock();
    for (int i = 0; i < kContextLines && end.next().isValid(); ++i) {
        end = end.next();
    }
    for (;; block = block.next()) {
        if (HighlightData* data = dataOf(block)) {
            data->generation = 0;
        }
        if (block == end || !block.isValid()) {
            break;
        }
    }
}

bool NoteHighlighter::isCurrent(const QTextBlock& block) const {
    const HighlightData* data = dataOf(block);
    return data != nullptr && data->generation == generation_;
}

void NoteHighlighter::highlight(const QTextBlock& first, const QTextBlock& last) {
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (!isCurrent(block)) {
            highlightBlock(block);
        }
        if (block == last) {
            break;
        }
    }
}

const std::vector<LinkSpan>& NoteHighlighter::links(const QTextBlock& block) {
    if (!isCurrent(block)) {
        highlightBlock(block);
    }
    return dataOf(block)->links;
}

void NoteHighlighter::highlightBlock(QTextBlock block) {
    // The line with up to kContextLines neighbours each side, as they are
    // joined in the note, within kMaxContext units.
    const QString own = block.text().left(kMaxContext);
    QString before;
    QTextBlock previous = block.previous();
    for (int i = 0; i < kContextLines && previous.isValid(); ++i, previous = previous.previous()) {
        const QString text = previous.text();
        if (own.size() + before.size() + text.size() >= kMaxContext) {
            break;
        }
        before.prepend(text + separatorBefore(previous.next()));
    }
    QString context = before + own;
    QTextBlock next = block.next();
    for (int i = 0; i < kContextLines && next.isValid(); ++i, next = next.next()) {
        const QString text = next.text();
        if (context.size() + text.size() >= kMaxContext) {
            break;
        }
        context += separatorBefore(next) + text;
    }

    HighlightData* data = dataOf(block);
    if (data == nullptr) {
        data = new HighlightData;
        block.setUserData(data);
    }
    data->links = linker().links(context, before.size(), own.size(), detectsLinks_);
    data->generation = generation_;
    ++highlightedLines_;

    if (data->links.empty() && !data->hasFormats) {
        return;
    }
    QList<QTextLayout::FormatRange> ranges;
    ranges.reserve(static_cast<qsizetype>(data->links.size()));
    for (const LinkSpan& link : data->links) {
        ranges.append({static_cast<int>(link.start), static_cast<int>(link.length), linkFormat_});
    }
    data->hasFormats = !ranges.isEmpty();
    // Formats count as a change of the document; this one is no edit of the
    // text and must not make the lines around stale again.
    applyingFormats_ = true;
    block.layout()->setFormats(ranges);
    document_->markContentsDirty(block.position(), block.length());
    applyingFormats_ = false;
}

}  // namespace scrivloom
