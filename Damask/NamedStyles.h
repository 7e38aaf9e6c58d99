#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "Damask/StringStyle.h"

namespace damask {

// ----- Named styles
//
// A registry of styles by name (exact, case-sensitive). Registries are shared by
// reference: a styler that holds one sees styles added to it later. Not
// guarded: use a registry from one thread at a time.
class NamedStyles {
public:
    using Handler = std::function<void(const QString& name)>;

    explicit NamedStyles(std::map<QString, StringStyle> styles);

    std::map<QString, StringStyle> styles;

    // Stores `style` under `name`, replacing a style of that name.
    void addStyle(const StringStyle& style, const QString& name);

    // The style under `name`; otherwise the unregistered-style handler is told
    // the name and there is no style.
    std::optional<StringStyle> styleNamed(const QString& name) const;

    // The process-wide registry, made empty on first use.
    static std::shared_ptr<NamedStyles> shared();
    // Replaces the process-wide registry for every later reader.
    static void setShared(std::shared_ptr<NamedStyles> registry);

    // Told every name that is looked up and missing. Initially it prints
    // "Requesting unregistered style " and the name as one line.
    static Handler unregisteredStyleHandler();
    static void setUnregisteredStyleHandler(Handler handler);
};

}  // namespace damask
