#include "Application/Editor/DistantLayouts.h"

#include <QtGui/private/qtextdocument_p.h>

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <cstdlib>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/FreedMemory.h"

namespace scrivloom {
namespace {

// What the document keeps for `block`: its layout and its user data.
const QTextBlockData& dataOf(QTextBlock block) {
    return *QTextDocumentPrivate::get(block)->blockMap().fragment(block.fragmentIndex());
}

}  // namespace

DistantLayouts::DistantLayouts(QObject* parent) : QObject(parent) {}

bool DistantLayouts::holdsLayout(const QTextBlock& block) {
    return block.isValid() && dataOf(block).layout != nullptr;
}

void DistantLayouts::letGoOfLayout(const QTextBlock& block) {
    const QTextBlockData& data = dataOf(block);
    delete data.layout;
    data.layout = nullptr;
}

bool DistantLayouts::isDistant(const QTextBlock& block) const {
    const int number = block.blockNumber();
    return (number < view_.first - kKeptAround || number > view_.last + kKeptAround) && number != caret_;
}

bool DistantLayouts::holdsDistantLayout(const QTextBlock& block) const {
    return block.isValid() && dataOf(block).layout != nullptr && isDistant(block);
}

void DistantLayouts::shown(const QTextBlock& first, const QTextBlock& last, const QTextBlock& caret) {
    if (!first.isValid() || !last.isValid()) {
        return;
    }
    auto* document = const_cast<QTextDocument*>(first.document());
    const View view{document, first.blockNumber(), last.blockNumber(),
                    document->documentLayout()->documentSize()};
    const bool changed = view != view_;
    if (document != view_.document) {
        firstLetGo_ = view.first;
    }
    view_ = view;
    caret_ = caret.blockNumber();
    // The lines scrolled past keep their layouts, and a pass over every line
    // gives each one a layout: the two first and the two last lines too, of
    // which the lines shown and the caret's leave one at least distant.
    const QTextBlock start = document->firstBlock();
    const QTextBlock end = document->lastBlock();
    const bool moved = std::abs(view_.first - firstLetGo_) > kKeptAround;
    const bool passed = holdsDistantLayout(start) || holdsDistantLayout(start.next()) ||
                        holdsDistantLayout(end) || holdsDistantLayout(end.previous());
    // Drawn again as it was (the caret blinks), the view is resting: the
    // letting go asked for stays due.
    if ((moved || passed) && (!due_ || changed)) {
        letGoSoon();
    }
}

void DistantLayouts::letGoSoon() {
    // Each call puts the letting go off again: it waits for the view to rest.
    const unsigned long long round = ++round_;
    due_ = true;
    platform::Dispatch::main().asyncAfter(kRestDelay, [self = QPointer<DistantLayouts>(this), round] {
        if (self != nullptr && self->round_ == round) {
            self->firstLetGo_ = self->view_.first;
            self->letGo_ = 0;
            self->letGoFrom(round, 0);
        }
    });
}

void DistantLayouts::letGoFrom(unsigned long long round, int from) {
    if (round != round_ || view_.document == nullptr) {
        return;
    }
    QTextBlock block = view_.document->findBlockByNumber(from);
    for (int visited = 0; block.isValid() && visited < kSliceBlocks; ++visited, block = block.next()) {
        if (holdsDistantLayout(block)) {
            letGoOfLayout(block);
            // Highlighting lives in the layout's formats: without them the
            // block is highlighted again when it is next shown.
            block.setUserData(nullptr);
            ++letGo_;
        }
    }
    if (block.isValid()) {
        platform::Dispatch::main().async(
            [self = QPointer<DistantLayouts>(this), round, next = block.blockNumber()] {
                if (self != nullptr) {
                    self->letGoFrom(round, next);
                }
            });
        return;
    }
    due_ = false;
    if (letGo_ >= kGivenBackFrom) {
        platform::Dispatch::global().async([] { platform::returnFreedMemory(); });
    }
    letGo_ = 0;
}

}  // namespace scrivloom
