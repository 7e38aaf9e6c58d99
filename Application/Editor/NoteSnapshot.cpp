#include "Application/Editor/NoteSnapshot.h"

#include <algorithm>

namespace scrivloom {
namespace {

// The text that `pieces` are all of, in order and whole: nothing when they
// are not.
QString wholeTextOf(const std::vector<NoteSnapshot::Piece>& pieces) {
    if (pieces.empty()) {
        return {};
    }
    const QString& first = pieces.front().text;
    qsizetype next = 0;
    for (const NoteSnapshot::Piece& piece : pieces) {
        if (piece.start != next || piece.text.constData() != first.constData()) {
            return {};
        }
        next += piece.size;
    }
    return next == first.size() ? first : QString();
}

}  // namespace

NoteSnapshot::NoteSnapshot(QString text) : text_(std::move(text)) {}

NoteSnapshot::NoteSnapshot(std::vector<Piece> pieces, std::vector<Separator> separators, QString lineBreak) {
    const bool asTheyAre = lineBreak.size() == 1 &&
                           std::all_of(separators.begin(), separators.end(), [](const Separator& separator) {
                               return separator.second.size() == 1;
                           });
    pieces_ = std::make_shared<const Pieces>(
        Pieces{std::move(pieces), std::move(separators), std::move(lineBreak), asTheyAre});
}

QString NoteSnapshot::text() const {
    if (!pieces_) {
        return text_;
    }
    const Pieces& held = *pieces_;
    if (held.asTheyAre) {
        // A note at rest is held as pieces of the text it was read as, which
        // is then handed out again instead of a copy of it.
        QString whole = wholeTextOf(held.pieces);
        if (!whole.isEmpty()) {
            return whole;
        }
    }
    qsizetype length = 0;
    for (const Piece& piece : held.pieces) {
        length += piece.size;
    }
    QString text;
    // Room for breaks longer than their separator; a longer "other" break
    // only makes the string grow once more.
    text.reserve(held.lineBreak.size() > 1 ? length + length / 8 : length);
    forEachPart([&text](QStringView part) {
        text += part;
        return true;
    });
    return text;
}

bool NoteSnapshot::forEachPart(const std::function<bool(QStringView part)>& visit) const {
    if (!pieces_) {
        return text_.isEmpty() || visit(text_);
    }
    const Pieces& held = *pieces_;
    auto separator = held.separators.begin();
    qsizetype position = 0;
    for (const Piece& each : held.pieces) {
        const QStringView piece = each.view();
        qsizetype done = 0;
        for (qsizetype at = held.asTheyAre ? -1 : piece.indexOf(QChar::ParagraphSeparator); at >= 0;
             at = piece.indexOf(QChar::ParagraphSeparator, at + 1)) {
            if (at > done && !visit(piece.sliced(done, at - done))) {
                return false;
            }
            done = at + 1;
            while (separator != held.separators.end() && separator->first < position + at) {
                ++separator;
            }
            const QString& stands = separator != held.separators.end() && separator->first == position + at
                                        ? separator->second
                                        : held.lineBreak;
            if (!stands.isEmpty() && !visit(stands)) {
                return false;
            }
        }
        if (done < piece.size() && !visit(piece.sliced(done))) {
            return false;
        }
        position += piece.size();
    }
    return true;
}

}  // namespace scrivloom
