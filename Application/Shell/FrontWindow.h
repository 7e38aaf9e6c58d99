#pragma once

#include <QObject>
#include <functional>

#include "Application/Editor/NotePane.h"
#include "Application/Shell/ActionRegistry.h"

namespace scrivloom {

class CommandRunner;

// The front window and its editor, which runs, sheets and actions act on,
// and the actions kept current as they change. One per delegate, kept as
// long as it; main thread only.
class FrontWindow : public QObject {
    Q_OBJECT

public:
    // The editor of the first window whose content is the editor split view,
    // in the application's window order; null when no window holds one.
    NotePane* editor() const;
    // Replaces the window walk (tests); an empty function puts it back.
    void setEditorLookup(std::function<NotePane*()> lookup);
    // The front window and its editor, which the actions act on.
    ActionContext actionContext() const;

    // Refreshes `actions` from now on whenever what their rules read changes:
    // `runner`'s runs, the front window, its note's hold and previews.
    // stopFollowing() must come before either goes.
    void keepCurrent(ActionRegistry& actions, CommandRunner& runner);
    // Nothing is refreshed from here on: the rules read objects that may be
    // going.
    void stopFollowing();
    // The front window or its editor may have changed (a window made,
    // loaded or activated): the actions follow the new one.
    void changed();

private:
    std::function<NotePane*()> lookup_;
    ActionRegistry* actions_ = nullptr;
    CommandRunner* runner_ = nullptr;
    // The front editor's news of its hold and previews.
    QMetaObject::Connection refusalObservation_;
};

}  // namespace scrivloom
