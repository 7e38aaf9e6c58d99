#include "Application/Editor/NoteSnapshot.h"

#include <algorithm>

namespace scrivloom {

NoteSnapshot::NoteSnapshot(QString text) : text_(std::move(text)) {}

NoteSnapshot::NoteSnapshot(std::vector<QString> pieces, std::vector<Separator> separators, QString lineBreak)
    : pieces_(std::make_shared<const Pieces>(
          Pieces{std::move(pieces), std::move(separators), std::move(lineBreak)})) {}

QString NoteSnapshot::text() const {
    if (!pieces_) {
        return text_;
    }
    const Pieces& held = *pieces_;
    qsizetype length = 0;
    for (const QString& piece : held.pieces) {
        length += piece.size();
    }
    if (held.separators.empty() && held.lineBreak.size() == 1) {
        // Every separator is then the note's own one-unit break: the pieces
        // are copied whole and their separators turned into it, which costs
        // a copy where joining line by line costs several.
        QString text(length, Qt::Uninitialized);
        QChar* out = text.data();
        for (const QString& piece : held.pieces) {
            std::copy(piece.cbegin(), piece.cend(), out);
            out += piece.size();
        }
        std::replace(text.data(), text.data() + length, QChar(QChar::ParagraphSeparator),
                     held.lineBreak.front());
        return text;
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
    for (const QString& piece : held.pieces) {
        qsizetype done = 0;
        for (qsizetype at = piece.indexOf(QChar::ParagraphSeparator); at >= 0;
             at = piece.indexOf(QChar::ParagraphSeparator, at + 1)) {
            if (at > done && !visit(QStringView(piece).sliced(done, at - done))) {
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
        if (done < piece.size() && !visit(QStringView(piece).sliced(done))) {
            return false;
        }
        position += piece.size();
    }
    return true;
}

}  // namespace scrivloom
