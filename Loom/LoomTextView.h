#pragma once

#include <QTextEdit>
#include <memory>
#include <optional>

#include "Loom/LoomErrors.h"
#include "Loom/LoomLayoutManager.h"
#include "Loom/Styler.h"
#include "Platform/Text/AttributedString.h"

namespace loom {

// A text widget that shows Markdown as styled text: a string written to it is
// parsed and replaced by its rendering through the view's styler, and the
// layout manager paints the block decorations around the glyphs.
// Main thread only; rendering runs inside setString().
class LoomTextView : public QTextEdit {
    Q_OBJECT
public:
    LoomTextView(std::shared_ptr<Styler> styler, std::unique_ptr<LoomLayoutManager> layoutManager,
                 QWidget* parent = nullptr);
    // With a plain LoomLayoutManager.
    explicit LoomTextView(std::shared_ptr<Styler> styler, QWidget* parent = nullptr);

    // The text shown: the rendering of the last string written, or that
    // string itself when its rendering failed.
    QString string() const;
    // Stores `markdown` and renders it. Writing again the Markdown whose
    // rendering the view still shows does nothing.
    // A rendering error is ignored: the plain text stays.
    void setString(const QString& markdown);
    // Renders the current string again (default options) and replaces the
    // text with the result; returns the error when parsing fails.
    std::optional<LoomErrors> render();
    // QWidget's drawing into a paint device stays available.
    using QTextEdit::render;

    const std::shared_ptr<Styler>& styler() const { return styler_; }
    // Replaces the styler; what is shown changes only at the next render.
    void setStyler(std::shared_ptr<Styler> styler) { styler_ = std::move(styler); }

    // The styled text the view holds.
    const platform::AttributedString& textStorage() const { return storage_; }
    LoomLayoutManager& layoutManager() const { return *layoutManager_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Puts `text` into the storage and the document; named apart from
    // QWidget::show(), which callers still reach.
    void display(platform::AttributedString text);

    std::shared_ptr<Styler> styler_;
    std::unique_ptr<LoomLayoutManager> layoutManager_;
    platform::AttributedString storage_;
    // The Markdown whose rendering storage_ holds, while it holds one.
    std::optional<QString> renderedSource_;
    bool filling_ = false;
};

// A LoomTextView painted by LoomDebugLayoutManager: every line outlined.
class LoomDebugTextView : public LoomTextView {
    Q_OBJECT
public:
    explicit LoomDebugTextView(std::shared_ptr<Styler> styler, QWidget* parent = nullptr);
};

}  // namespace loom
