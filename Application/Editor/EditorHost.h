#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace scrivloom {

class ConfirmOCRWindowController;
class ShellServices;

// What the editor needs of the application around it. The application's
// delegate implements it; the editor never reaches for the delegate itself.
// Main thread only.
class EditorHost {
public:
    virtual ~EditorHost() = default;

    // Text the application was handed on standard input: the editor shows it
    // in place of the note, never saves it over the note and starts no sync.
    virtual std::optional<QString> standardInputText() const = 0;
    // True while streaming to the Markdown previewer is on.
    virtual bool isStreamingToMarked() const = 0;
    // The result routine: `output` goes into the note as a command's output
    // would. False when the note refused it (the person is told why), so
    // that the text stays where it came from.
    virtual bool finishCommand(const std::optional<QString>& output, bool quiet) = 0;
    // True while the run under way can be cancelled (Escape); false with no
    // run, or with one that goes on to its end whatever is pressed.
    virtual bool runIsCancellable() const = 0;

    // A new review sheet for recognised text, or null when none can be made.
    virtual std::shared_ptr<ConfirmOCRWindowController> makeReviewSheet() = 0;
    // Shows `sheet` as a sheet on the editor's window / ends it there.
    virtual void beginReviewSheet(const std::shared_ptr<ConfirmOCRWindowController>& sheet) = 0;
    virtual void endReviewSheet(const std::shared_ptr<ConfirmOCRWindowController>& sheet) = 0;
    // Where the editor's own prompts (Go to Line) are shown; null: nowhere,
    // and the editor asks nothing.
    virtual ShellServices* sheetHost() = 0;
};

}  // namespace scrivloom
