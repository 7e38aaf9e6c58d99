#include "Application/Shell/WindowViews.h"

#include <QPointer>

#include "Application/Editor/HistoryViewController.h"
#include "Application/Editor/ReorderTextViewController.h"
#include "Application/Editor/TextEditorViewController.h"
#include "Application/Shell/WindowController.h"

namespace scrivloom {

namespace {

// The rearranging table as the window drives it. The table belongs to this
// object until the window lays it over the editor; then the editor's view
// owns it.
class ReorderTextRearranging : public ParagraphRearranging {
public:
    ReorderTextRearranging() : controller_(new ReorderTextViewController) {}
    ~ReorderTextRearranging() override {
        if (controller_ && controller_->parent() == nullptr) {
            delete controller_.data();
        }
    }

    QWidget* view() override { return controller_; }
    void setParagraphs(const QStringList& paragraphs) override { controller_->setParagraphs(paragraphs); }
    QStringList paragraphs() const override { return controller_->paragraphs(); }
    void reloadData() override { controller_->reloadData(); }

private:
    QPointer<ReorderTextViewController> controller_;
};

// The editor pane of `editor`, or null.
TextEditorViewController* editorPaneOf(NotePane* editor) {
    return dynamic_cast<TextEditorViewController*>(editor);
}

}  // namespace

void installWindowViews(std::function<NotePane*()> frontEditor) {
    WindowViewFactories& factories = WindowController::viewFactories();
    factories.makeReorderTextViewController = [] { return std::make_unique<ReorderTextRearranging>(); };
    factories.makeHistoryViewController = [frontEditor = std::move(frontEditor)]() -> QWidget* {
        return new HistoryViewController(
            [frontEditor] { return editorPaneOf(frontEditor ? frontEditor() : nullptr); });
    };
}

}  // namespace scrivloom
