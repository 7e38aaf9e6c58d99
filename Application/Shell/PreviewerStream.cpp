/*
 * Keeps the on/off state of streaming the front note to the outside Markdown previewer and
 * registers it as the `StreamToMarked:` action. The action's check mark follows that state, and
 * turning it on opens the previewer and has the front editor copy its note to the previewer's
 * pasteboard.
 */
#include "Application/Shell/PreviewerStream.h"

#include <QUrl>

#include "Application/Shell/ActionRegistry.h"
#include "Application/Shell/ActionTable.h"
#include "Application/Shell/Selectors.h"
#include "Application/Shell/UnavailableHere.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Foundation/Paths.h"

namespace scrivloom {

PreviewerStream::PreviewerStream(ActionRegistry& actions, std::function<NotePane*()> frontEditor)
    : frontEditor_(std::move(frontEditor)) {
    actions.add(selectors::kStreamToMarked,
                ActionRules::doing([this] { streamToMarked(); })
                    .shownAs(shownTitle(*actionForSelector(selectors::kStreamToMarked)))
                    .checkedWhile([this] { return isStreamingToMarked_; })
                    // Streaming that is on can always be turned off.
                    .unavailableWhile([this]() -> std::optional<QString> {
                        if (isStreamingToMarked_) {
                            return std::nullopt;
                        }
                        return whyUnavailableHere(selectors::kStreamToMarked);
                    }));
}

void PreviewerStream::streamToMarked() {
    // Each call flips the state; turning it off just returns.
    isStreamingToMarked_ = !isStreamingToMarked_;
    if (!isStreamingToMarked_) {
        return;
    }
    // The `x-success` part of the previewer's stream link carries this application's identifier.
    platform::Workspace::shared().openURL(
        QUrl(QStringLiteral("x-marked://stream/?x-success=") +
             QString::fromStdString(platform::FileManager::applicationIdentifier())));
    // Without a front editor, streaming stays on, but nothing is copied yet.
    if (NotePane* editor = frontEditor_()) {
        editor->streamToPreviewPasteboard();
    }
}

}  // namespace scrivloom
