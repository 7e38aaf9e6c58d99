#pragma once

#include <QKeyCombination>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// A global hot key as the settings keep it: one key with its modifiers, stored
// as text in Qt's portable form ("Ctrl+Alt+K"). An empty text, any other kind
// of value or text that is not one key combination means no hot key.
namespace StoredShortcut {

std::optional<QKeyCombination> fromText(const std::string& text);
std::string toText(QKeyCombination shortcut);

// The hot key under the setting `key`, or nothing.
std::optional<QKeyCombination> read(const std::string& key);
// Stores `shortcut` under `key`; nothing removes the setting.
void write(const std::optional<QKeyCombination>& shortcut, const std::string& key);

// True for a combination that can serve as a global hot key: one with Ctrl,
// Alt or Super, or a function key. A plain key (or one with Shift only)
// would be taken away from every other program's typing.
bool isUsable(QKeyCombination shortcut);

}  // namespace StoredShortcut

// Makes key combinations work while any program has the focus, and calls
// their actions on the main thread. Main thread only.
class HotKeyBinder {
public:
    virtual ~HotKeyBinder() = default;

    // False where the desktop lets no program watch keys of other programs
    // (a Wayland session, no X server); bindings then do nothing.
    virtual bool isAvailable() const = 0;
    // Why hot keys are unavailable ("" when they are available).
    virtual QString unavailableReason() const = 0;

    enum class BindResult { Bound, Unavailable, Invalid, TakenByAnotherProgram };
    // Binds `shortcut` to `action`, replacing an earlier binding of it. A
    // combination that StoredShortcut::isUsable refuses is Invalid.
    virtual BindResult bind(QKeyCombination shortcut, std::function<void()> action) = 0;
    virtual void unbind(QKeyCombination shortcut) = 0;

    // The process's binder: the X server's unless tests installed another.
    static HotKeyBinder& shared();
    // Installs `binder` (null: the X server's again); answers the old one.
    static std::shared_ptr<HotKeyBinder> setShared(std::shared_ptr<HotKeyBinder> binder);
};

// Hot keys through key grabs on the root window of an X server, over a
// connection of its own (so it works whatever Qt's platform plugin is).
class X11HotKeyBinder : public HotKeyBinder {
public:
    // Connects to `display` (nothing: $DISPLAY). Under a Wayland session the
    // binder stays unavailable: X servers there see only their own windows'
    // keys.
    explicit X11HotKeyBinder(std::optional<std::string> display = std::nullopt);
    ~X11HotKeyBinder() override;
    X11HotKeyBinder(const X11HotKeyBinder&) = delete;
    X11HotKeyBinder& operator=(const X11HotKeyBinder&) = delete;

    bool isAvailable() const override;
    QString unavailableReason() const override;
    BindResult bind(QKeyCombination shortcut, std::function<void()> action) override;
    void unbind(QKeyCombination shortcut) override;

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
    QString unavailableReason_;
};

}  // namespace platform
