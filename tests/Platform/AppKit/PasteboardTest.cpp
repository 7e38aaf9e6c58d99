/*
 * Runs one typed contract test on both the in-memory pasteboard and the Qt clipboard one. It then
 * checks that plain text drops richer clipboard formats, and that the general pasteboard can be
 * swapped out and put back.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/QtPasteboard.h"

namespace {

using platform::MemoryPasteboard;
using platform::Pasteboard;
using platform::QtPasteboard;

// Both pasteboards keep one plain text and count every change.
template <typename Board>
class PasteboardContract : public ::testing::Test {
protected:
    Board board;
};

using Boards = ::testing::Types<MemoryPasteboard, QtPasteboard>;
TYPED_TEST_SUITE(PasteboardContract, Boards);

TYPED_TEST(PasteboardContract, HoldsTheLastTextAndCountsChanges) {
    // Clears first, so string() starts at nullopt whatever an earlier test or program left there.
    this->board.clearContents();
    EXPECT_EQ(this->board.string(), std::nullopt);
    const long before = this->board.changeCount();

    this->board.setString(QStringLiteral("first"));
    this->board.setString(QStringLiteral("zweite Zeile\nmit Umlaut ä"));

    EXPECT_EQ(this->board.string(), QStringLiteral("zweite Zeile\nmit Umlaut ä"));
    // The check is at least two rather than exactly two, so a board may count extra changes of its
    // own.
    EXPECT_GE(this->board.changeCount(), before + 2);
}

TEST(QtPasteboard, PlainTextReplacesRicherContents) {
    auto* rich = new QMimeData;
    rich->setHtml(QStringLiteral("<b>old</b>"));
    rich->setText(QStringLiteral("old"));
    // The clipboard takes ownership of the QMimeData, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(rich);

    QtPasteboard board;
    board.setString(QStringLiteral("new"));

    const QMimeData* held = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(held->hasHtml());
    EXPECT_EQ(held->text(), QStringLiteral("new"));
}

TEST(Pasteboard, TheGeneralPasteboardCanBeReplacedAndRestored) {
    auto memory = std::make_shared<MemoryPasteboard>();
    // setGeneral returns the board it replaces, which is kept so it can be restored afterwards.
    const auto previous = Pasteboard::setGeneral(memory);

    Pasteboard::general().setString(QStringLiteral("in memory"));
    EXPECT_EQ(memory->string(), QStringLiteral("in memory"));

    Pasteboard::setGeneral(previous);
    // After restoring, general() must no longer be the memory board.
    EXPECT_NE(&Pasteboard::general(), memory.get());
}

}  // namespace
