/*
 * Runs the width pass as a chain of main-queue turns. start() moves the round on and points next_
 * at the document's start. Each slice then lays out from next_ through the layout manager, moves
 * next_ to the block it returned and queues the next turn, until no block is left.
 */
#include "Application/Editor/WidthCatchUp.h"

#include <QSignalBlocker>
#include <QTextBlock>

#include "Application/Editor/ScrivloomLayoutManager.h"
#include "Platform/Foundation/Dispatch.h"

namespace scrivloom {

WidthCatchUp::WidthCatchUp(QObject* parent, QAbstractSlider& scroll) : QObject(parent), scroll_(&scroll) {}

void WidthCatchUp::start(QTextDocument* document) {
    // A slice queued by an earlier start still carries the old round and returns at once, so two
    // passes never run side by side.
    const unsigned long long round = ++round_;
    document_ = document;
    next_ = QTextCursor(document);
    layOutSoon(round, 0);
}

void WidthCatchUp::layOutSoon(unsigned long long round, double delay) {
    // The guarded pointer lets a slice queued before this object went away do nothing.
    auto slice = [self = QPointer<WidthCatchUp>(this), round] {
        if (self != nullptr) {
            self->layOutSlice(round);
        }
    };
    if (delay > 0) {
        platform::Dispatch::main().asyncAfter(delay, std::move(slice));
    } else {
        platform::Dispatch::main().async(std::move(slice));
    }
}

void WidthCatchUp::layOutSlice(unsigned long long round) {
    if (round != round_ || document_ == nullptr || next_.isNull()) {
        return;
    }
    auto* layout = qobject_cast<ScrivloomLayoutManager*>(document_->documentLayout());
    if (layout == nullptr) {
        next_ = QTextCursor();
        return;
    }
    if (scroll_->isSliderDown()) {
        layOutSoon(round, kHeldDelay);
        return;
    }
    QTextBlock rest;
    {
        // The view sets the scroll bar's range, then its value from its top
        // line; the range alone would move it, and the top line with it.
        const QSignalBlocker still(scroll_);
        rest = layout->layOutAtWidth(next_.block(), kSliceCharacters);
    }
    // No block left: the pass is done and isCatchingUp turns false.
    if (!rest.isValid()) {
        next_ = QTextCursor();
        return;
    }
    next_.setPosition(rest.position());
    layOutSoon(round, 0);
}

}  // namespace scrivloom
