#pragma once

#include <QAction>
#include <optional>

#include "Application/Pipelines/ScriptManager.h"

namespace scrivloom {

// A Scripts menu item that carries the script it runs. It is made empty; the
// menu builder sets the script after making it.
class ScriptMenuItem : public QAction {
    Q_OBJECT

public:
    using QAction::QAction;

    std::optional<ScriptManager::JSScript> jsScript;
};

}  // namespace scrivloom
