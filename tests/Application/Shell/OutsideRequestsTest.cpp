#include <gtest/gtest.h>

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include "Application/Integrations/ServiceDeclaration.h"
#include "Application/Shell/PaletteRows.h"
#include "Platform/AppKit/Pasteboard.h"
#include "tests/Application/Shell/ShellFixture.h"
#include "tests/support/RecordingWorkspace.h"
#include "tests/support/TempDir.h"

namespace {

using scrivloom::AppDelegate;

class OutsideRequests : public shelltest::ShellFixture {
protected:
    QString file(const std::string& name, const std::string& contents) {
        support::writeFile(folder / name, contents);
        return QString::fromStdString((folder / name).string());
    }

    support::TempDir folder;
};

TEST_F(OutsideRequests, APasteboardOffersItsTextElseItsFirstFileElseThatFilesPath) {
    const QString text = file("a.txt", "file text");
    const QString binary = file("b.bin", "\xff\xfe\x00");
    platform::MemoryPasteboard pasteboard;
    EXPECT_FALSE(AppDelegate::pasteboardText(pasteboard));
    pasteboard.setString(QString());
    EXPECT_FALSE(AppDelegate::pasteboardText(pasteboard)) << "an empty text gives a command nothing";
    pasteboard.setString(QStringLiteral("plain"));
    EXPECT_EQ(AppDelegate::pasteboardText(pasteboard), QStringLiteral("plain"));
    pasteboard.setFileURLs({QUrl::fromLocalFile(text), QUrl::fromLocalFile(binary)});
    EXPECT_EQ(AppDelegate::pasteboardText(pasteboard), QStringLiteral("file text"));
    pasteboard.setFileURLs({QUrl::fromLocalFile(binary), QUrl::fromLocalFile(text)});
    EXPECT_EQ(AppDelegate::pasteboardText(pasteboard), binary);
    pasteboard.setFileURLs({QUrl(QStringLiteral("https://example.org/a.txt"))});
    EXPECT_FALSE(AppDelegate::pasteboardText(pasteboard)) << "only local files count";
}

TEST_F(OutsideRequests, OpenedFilesGoToRecognitionOrTranscriptionByTheFirstMediaFile) {
    const QString text = file("a.txt", "text");
    const QString image = file("b.png", "not really drawn");
    const QString audio = file("c.mp3", "not really sound");
    const struct {
        QStringList paths;
        std::vector<QUrl> recognized;
        std::vector<QUrl> transcribed;
    } rows[] = {
        {{text, image}, {QUrl::fromLocalFile(image)}, {}},
        {{audio, image}, {}, {QUrl::fromLocalFile(audio)}},
        {{text, image, audio}, {QUrl::fromLocalFile(image)}, {}},
    };
    for (const auto& row : rows) {
        editor.recognized.clear();
        editor.transcribed.clear();
        editor.setText(QStringLiteral("note"));
        delegate->openFiles(row.paths);
        EXPECT_EQ(editor.recognized, row.recognized) << row.paths.join(u' ').toStdString();
        EXPECT_EQ(editor.transcribed, row.transcribed) << row.paths.join(u' ').toStdString();
        EXPECT_EQ(editor.string(), QStringLiteral("note"));
    }
}

TEST_F(OutsideRequests, OpenedTextFilesJoinWithOneLineFeedAndUnreadableOnesAreSkipped) {
    const QString a = file("a.txt", "a");
    const QString b = file("b.txt", "b");
    const QString latin1 = file("c.txt", "caf\xe9");
    editor.setText(QStringLiteral("note"));
    testing::internal::CaptureStderr();
    delegate->openFiles({a, latin1, QStringLiteral("/nonexistent/d.txt"), b});
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(editor.string(), QStringLiteral("a\nb"));
    EXPECT_NE(told.find("c.txt is not UTF-8 text"), std::string::npos) << told;
    EXPECT_NE(told.find("could not open /nonexistent/d.txt"), std::string::npos) << told;
    editor.view().undo();
    EXPECT_EQ(editor.string(), QStringLiteral("note"));

    testing::internal::CaptureStderr();
    delegate->openFiles({latin1});
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(editor.string(), QStringLiteral("note")) << "nothing readable leaves the note alone";
}

TEST_F(OutsideRequests, TheFileServiceSendsAnImageToRecognitionAndReadsTextFiles) {
    const QString image = file("shot.png", "pixels");
    const QString text = file("t.txt", "from a file");
    platform::MemoryPasteboard request;
    request.setFileURLs({QUrl::fromLocalFile(image), QUrl::fromLocalFile(text)});
    editor.setText(QStringLiteral("note"));
    delegate->openFileFromService(request);
    EXPECT_EQ(editor.recognized, std::vector<QUrl>{QUrl::fromLocalFile(image)});
    EXPECT_EQ(editor.string(), QStringLiteral("note"));

    request.setFileURLs({QUrl::fromLocalFile(text), QUrl::fromLocalFile(image)});
    delegate->openFileFromService(request);
    EXPECT_EQ(editor.string(), QStringLiteral("from a file"));
}

TEST(ThirdPartyServiceRows, EachFilterBecomesAnEntryCountedUnderItsTitle) {
    scrivloom::ServiceDeclaration reverse;
    reverse.title = QStringLiteral("Reverse (rev)");
    reverse.program = QStringLiteral("rev");
    reverse.image = QStringLiteral("edit-undo");
    scrivloom::ServiceDeclaration shout;
    shout.title = QStringLiteral("Shout");
    shout.program = QStringLiteral("tr");
    platform::UserDefaults::standard().setInteger(4, "command_run_Reverse (rev)");
    platform::UserDefaults::standard().removeObject("command_run_Shout");

    const auto items = scrivloom::thirdPartyServiceItems({reverse, shout});

    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0],
              (scrivloom::CommandItem{QStringLiteral("Reverse (rev)"), "RunThirdPartyService:", 4,
                                      QStringLiteral("edit-undo"), QStringLiteral("service-Reverse (rev)")}));
    EXPECT_EQ(items[1], (scrivloom::CommandItem{QStringLiteral("Shout"), "RunThirdPartyService:", 0,
                                                std::nullopt, QStringLiteral("service-Shout")}));
}

TEST_F(OutsideRequests, APickThatStartsNoRunStillEndsTheOutsideRun) {
    // Only a run's result ends an outside run; the application's own actions
    // and a script that is gone start none.
    support::RecordingWorkspace workspace;
    platform::Workspace::setShared(&workspace);
    const struct {
        const char16_t* name;
        const char* selector;
        const char16_t* clipboardAfterPick;
    } rows[] = {
        {u"Export to Drafts", "ExportToDrafts:", u"clip text"},
        {u"No Such Script", "runScriptTuple:", u"clip text"},
        {u"Transform to Uppercase", "Uppercase:", u"CLIP TEXT"},
    };
    for (const auto& row : rows) {
        editor.setText(QStringLiteral("note text"));
        platform.pasteboard->setString(QStringLiteral("clip text"));
        delegate->isProccessingClipboard = true;
        scrivloom::CommandItem item;
        item.name = QString::fromUtf16(row.name);
        item.selector = row.selector;
        delegate->performPickedCommand(item, QStringLiteral("clip text"));
        EXPECT_EQ(platform.pasteboard->string(), QString::fromUtf16(row.clipboardAfterPick)) << row.selector;
        EXPECT_FALSE(delegate->temporaryServiceText) << row.selector;
        EXPECT_FALSE(delegate->isProccessingClipboard) << row.selector;

        ASSERT_TRUE(delegate->perform("Uppercase:"));
        EXPECT_EQ(editor.string(), QStringLiteral("NOTE TEXT")) << row.selector;
        EXPECT_EQ(platform.pasteboard->string(), QString::fromUtf16(row.clipboardAfterPick)) << row.selector;
    }
    ASSERT_FALSE(workspace.opened.empty());
    EXPECT_EQ(QUrlQuery(workspace.opened[0]).queryItemValue(QStringLiteral("text")),
              QStringLiteral("clip text"))
        << "the action itself still worked on the outside text";
    platform::Workspace::setShared(nullptr);
}

TEST_F(OutsideRequests, ACommandStartedWhileAnOutsideRunIsUnderWayWorksOnTheNote) {
    editor.setText(QStringLiteral("note text"));
    platform.pasteboard->setString(QStringLiteral("clip text"));
    delegate->isProccessingClipboard = true;
    delegate->temporaryServiceText = QStringLiteral("clip text");
    auto outside = std::make_shared<shelltest::ScriptedCommand>();
    outside->completesAtOnce = false;
    delegate->runCommand(outside, scrivloom::CompletionKind::SuccessOnly);
    ASSERT_EQ(outside->inputs, std::vector<QString>{QStringLiteral("clip text")});

    ASSERT_TRUE(delegate->perform("Uppercase:"));
    EXPECT_EQ(editor.string(), QStringLiteral("NOTE TEXT"));
    EXPECT_EQ(platform.pasteboard->string(), QStringLiteral("clip text"));

    outside->finish(QStringLiteral("SHELL:clip text"), true);
    EXPECT_EQ(platform.pasteboard->string(), QStringLiteral("SHELL:clip text"));
    EXPECT_EQ(editor.string(), QStringLiteral("NOTE TEXT"));
    EXPECT_FALSE(delegate->outsideRunUnderWay);
    EXPECT_FALSE(delegate->isProccessingClipboard);
}

TEST_F(OutsideRequests, ASnapshotRecordsTheNoteInTheHistoryAndLeavesTheNoteAlone) {
    editor.setText(QStringLiteral("keep me"));
    ASSERT_TRUE(delegate->perform("takeSnapshot:"));
    EXPECT_EQ(editor.string(), QStringLiteral("keep me"));
    const auto& history = scrivloom::commandHistory();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[1].name, QStringLiteral("Take Snapshot"));
    EXPECT_EQ(history[1].text, QStringLiteral("keep me"));
    EXPECT_TRUE(history[1].success);
}

}  // namespace
