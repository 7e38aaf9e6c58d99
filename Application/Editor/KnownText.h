#pragma once

#include <QString>
#include <optional>

namespace scrivloom {

// The note's revision numbers, and its text at one revision, kept while the
// note stays at that revision: shared with whoever took it, it costs nothing
// more, and a long note is taken out of its document once (a run after a
// run takes the text the one before left, and a note just loaded is the
// text it was loaded with). A revision counts the document's own revisions
// from the start of an epoch: a replacement made in slices gives out the
// number of the next epoch before the document reaches it, and a document
// that takes another's place counts from its own start. Main thread only.
class KnownText {
public:
    // A note at least this long (UTF-16 units) is taken out on a worker once
    // it is whole and again kReadyDelay seconds after its edits pause.
    static constexpr qsizetype kReadyLength = qsizetype(1) << 20;
    static constexpr double kReadyDelay = 1.0;

    // The note's revision when its document is at `documentRevision`.
    unsigned long long revision(int documentRevision) const;
    // The number the note has once the replacement under way is made.
    unsigned long long nextEpoch() const;
    // Counts anew from `documentRevision`, in the next epoch.
    void beginEpoch(int documentRevision);

    // `text` is the note's text at `revision`.
    void know(const QString& text, unsigned long long revision);
    // The text known at `revision`, if that is the revision it is known at.
    std::optional<QString> at(unsigned long long revision) const;

    // Each edit asks for a readying of the text after a pause: a readying
    // asked for before the last edit does nothing.
    unsigned long long askReadying() { return ++readyings_; }
    bool isLatestReadying(unsigned long long readying) const { return readying == readyings_; }

private:
    QString text_;
    std::optional<unsigned long long> revision_;
    unsigned epoch_ = 0;
    int epochStart_ = 0;
    unsigned long long readyings_ = 0;
};

}  // namespace scrivloom
