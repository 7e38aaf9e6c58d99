/*
 * Checks the single global slot returned by confirmOCRWindowController(), which holds a shared
 * pointer to the current OCR review sheet. The slot starts empty, and each newly assigned sheet
 * replaces the one before it and frees it. A new sheet starts with no text, no message and no
 * callbacks. The fixture empties the slot after each test, so the first test can expect an empty
 * slot at the start.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Application/Editor/ConfirmOCRWindowController.h"

namespace {

using scrivloom::ConfirmOCRWindowController;
using scrivloom::confirmOCRWindowController;

// A review sheet that records which of its operations were called.
class RecordingSheet : public ConfirmOCRWindowController {
public:
    // Each override only appends its own name plus any argument or field it shows, so a test can
    // compare the exact sequence of calls afterwards.
    void beginWaiting() override { calls.push_back("beginWaiting"); }
    // When text is nullopt the record holds just "showResult " followed by nothing.
    void showResult() override { calls.push_back("showResult " + text.value_or(QString()).toStdString()); }
    void showError() override { calls.push_back("showError " + errorMessage.toStdString()); }
    void showProgress(const QString& partial) override {
        calls.push_back("showProgress " + partial.toStdString());
    }

    std::vector<std::string> calls;
};

class ConfirmOCRWindowControllerSlot : public ::testing::Test {
protected:
    // Without this reset a sheet left by one test would stay alive in the global slot and break
    // the next test's nullptr check.
    void TearDown() override { confirmOCRWindowController().reset(); }
};

TEST_F(ConfirmOCRWindowControllerSlot, EmptyAtStartThenEachRecognitionReplacesAndReleasesTheEarlierSheet) {
    EXPECT_EQ(confirmOCRWindowController(), nullptr);

    auto first = std::make_shared<RecordingSheet>();
    // The weak_ptr watches the sheet's lifetime without owning it, so after the move the slot is
    // its only strong owner.
    const std::weak_ptr<RecordingSheet> firstKept = first;
    confirmOCRWindowController() = std::move(first);
    confirmOCRWindowController()->beginWaiting();
    ASSERT_FALSE(firstKept.expired()) << "the slot keeps the sheet alive while it is the latest";
    EXPECT_EQ(firstKept.lock()->calls, (std::vector<std::string>{"beginWaiting"}));

    auto second = std::make_shared<RecordingSheet>();
    const std::weak_ptr<RecordingSheet> secondKept = second;
    confirmOCRWindowController() = std::move(second);
    // Assigning the second sheet drops the slot's reference to the first; since the slot was its
    // only owner, the first sheet is destroyed and the weak_ptr expires.
    EXPECT_TRUE(firstKept.expired());

    // Set through a reference so that showError reads the message placed on the very object the
    // slot holds.
    auto& held = *confirmOCRWindowController();
    held.errorMessage = QStringLiteral("An error occurred while recognizing text from this image file.");
    held.beginWaiting();
    held.showError();
    ASSERT_FALSE(secondKept.expired());
    EXPECT_EQ(
        secondKept.lock()->calls,
        (std::vector<std::string>{
            "beginWaiting", "showError An error occurred while recognizing text from this image file."}));
}

TEST_F(ConfirmOCRWindowControllerSlot, ANewSheetStartsWithoutTextMessageOrCallbacks) {
    confirmOCRWindowController() = std::make_shared<RecordingSheet>();
    const auto& sheet = *confirmOCRWindowController();

    EXPECT_TRUE(sheet.errorMessage.isEmpty());
    EXPECT_EQ(sheet.text, std::nullopt);
    EXPECT_FALSE(sheet.saveAndInsert);
    EXPECT_FALSE(sheet.discardAndClose);
    EXPECT_FALSE(sheet.stopProccessing);
}

}  // namespace
