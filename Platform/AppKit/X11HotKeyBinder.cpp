/*
 * Binds global hot keys on an X display through xcb. Each binding grabs its key on the root
 * window, and a socket notifier on the connection's descriptor drains events on the Qt event loop
 * and runs the action whose keycode and modifiers match. Connection holds the xcb connection,
 * root, key symbol table, notifier and bindings, and bind and unbind keep the grabs and that list
 * in step. In a Wayland session or without a display, only a reason is kept and every bind answers
 * Unavailable.
 */
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QSocketNotifier>
#include <array>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "Platform/AppKit/HotKeyBinder.h"
#include "Platform/AppKit/Installed.h"

namespace platform {

namespace {

// X reports Caps Lock and Num Lock (Mod2 on every common keyboard map) in
// the state of a key press; a hot key must fire whichever of them is on, so
// each binding is grabbed once per combination of the two.
constexpr std::uint16_t kLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                        XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// Only these modifiers take part in matching; lock bits are masked away from each press.
constexpr std::uint16_t kBindingMasks =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// Alt maps to Mod1 and Meta to Mod4, so Ctrl+Alt gives CONTROL | MOD_1.
std::uint16_t modifierMask(Qt::KeyboardModifiers modifiers) {
    std::uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier) {
        mask |= XCB_MOD_MASK_SHIFT;
    }
    if (modifiers & Qt::ControlModifier) {
        mask |= XCB_MOD_MASK_CONTROL;
    }
    if (modifiers & Qt::AltModifier) {
        mask |= XCB_MOD_MASK_1;
    }
    if (modifiers & Qt::MetaModifier) {
        mask |= XCB_MOD_MASK_4;
    }
    return mask;
}

// The X key symbol of a Qt key, or 0 for keys a hot key cannot use.
xcb_keysym_t keysymOf(Qt::Key key) {
    // Letters become lowercase symbols, Key_C giving 'c'. This test runs before the printable
    // range, which also holds the letters.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return 'a' + (key - Qt::Key_A);
    }
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) {
        return static_cast<xcb_keysym_t>(key);
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) {
        // Function keys count up from one base, Key_F3 giving that base plus 2.
        return 0xffbe + (key - Qt::Key_F1);
    }
    struct Named {
        Qt::Key key;
        xcb_keysym_t keysym;
    };
    static constexpr Named named[] = {
        {Qt::Key_Escape, 0xff1b}, {Qt::Key_Tab, 0xff09},      {Qt::Key_Backspace, 0xff08},
        {Qt::Key_Return, 0xff0d}, {Qt::Key_Enter, 0xff8d},    {Qt::Key_Insert, 0xff63},
        {Qt::Key_Delete, 0xffff}, {Qt::Key_Pause, 0xff13},    {Qt::Key_Print, 0xff61},
        {Qt::Key_Home, 0xff50},   {Qt::Key_End, 0xff57},      {Qt::Key_Left, 0xff51},
        {Qt::Key_Up, 0xff52},     {Qt::Key_Right, 0xff53},    {Qt::Key_Down, 0xff54},
        {Qt::Key_PageUp, 0xff55}, {Qt::Key_PageDown, 0xff56},
    };
    for (const Named& entry : named) {
        if (entry.key == key) {
            return entry.keysym;
        }
    }
    return 0;
}

bool isWaylandSession() {
    const char* sessionType = std::getenv("XDG_SESSION_TYPE");
    const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    // Either sign is enough; an empty WAYLAND_DISPLAY does not count.
    return (sessionType != nullptr && std::string_view(sessionType) == "wayland") ||
           (waylandDisplay != nullptr && *waylandDisplay != '\0');
}

}  // namespace

struct X11HotKeyBinder::Connection {
    struct Binding {
        QKeyCombination shortcut;
        xcb_keycode_t keycode = 0;
        std::uint16_t modifiers = 0;
        std::function<void()> action;
    };

    xcb_connection_t* xcb = nullptr;
    xcb_window_t root = 0;
    xcb_key_symbols_t* symbols = nullptr;
    std::unique_ptr<QSocketNotifier> notifier;
    std::vector<Binding> bindings;

    ~Connection() {
        // The notifier watches the connection's socket, so it goes before the connection closes
        // that socket.
        notifier.reset();
        if (symbols != nullptr) {
            xcb_key_symbols_free(symbols);
        }
        if (xcb != nullptr) {
            xcb_disconnect(xcb);
        }
    }

    void ungrab(xcb_keycode_t keycode, std::uint16_t modifiers) {
        for (const std::uint16_t lock : kLockMasks) {
            // All lock variants are released, matching what grab took; the flush sends the
            // buffered requests.
            xcb_ungrab_key(xcb, keycode, root, modifiers | lock);
        }
        xcb_flush(xcb);
    }

    // Grabs every lock variant; when one is held by another program, the
    // variants grabbed so far are given back.
    bool grab(xcb_keycode_t keycode, std::uint16_t modifiers) {
        // All four checked requests go out before any is checked, so their answers come back
        // together rather than one round trip each.
        std::array<xcb_void_cookie_t, std::size(kLockMasks)> cookies{};
        for (std::size_t index = 0; index < cookies.size(); ++index) {
            cookies[index] = xcb_grab_key_checked(xcb, 1, root, modifiers | kLockMasks[index], keycode,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        }
        bool taken = false;
        for (const xcb_void_cookie_t cookie : cookies) {
            if (xcb_generic_error_t* error = xcb_request_check(xcb, cookie)) {
                // BadAccess: another program holds this combination.
                taken = true;
                std::free(error);
            }
        }
        if (taken) {
            ungrab(keycode, modifiers);
        }
        return !taken;
    }

    void readEvents() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(xcb)) {
            // The high bit marks events sent by another client; masking it keeps those presses
            // too.
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
                const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
                // Dropping the lock bits lets a press with Caps Lock or Num Lock on match the
                // binding.
                fire(press->detail, press->state & kBindingMasks);
            }
            // Every event is freed, key press or not. The loop drains the whole queue, since one
            // notification may cover several events.
            std::free(event);
        }
    }

    void fire(xcb_keycode_t keycode, std::uint16_t modifiers) {
        for (const Binding& binding : bindings) {
            // Only the first matching binding runs.
            if (binding.keycode == keycode && binding.modifiers == modifiers) {
                // A copy: the action may change the bindings.
                const std::function<void()> action = binding.action;
                if (action) {
                    action();
                }
                return;
            }
        }
    }
};

X11HotKeyBinder::X11HotKeyBinder(std::optional<std::string> display) {
    // A display named by the caller is tried even under Wayland.
    if (!display && isWaylandSession()) {
        unavailableReason_ = QStringLiteral(
            "Global hot keys are not available in a Wayland session: the desktop lets no "
            "program watch the keys of other programs.");
        return;
    }
    auto connection = std::make_unique<Connection>();
    connection->xcb = xcb_connect(display ? display->c_str() : nullptr, nullptr);
    // A failed connect can return a connection object in an error state, so both cases are tested.
    // Returning here disconnects it through Connection's destructor.
    if (connection->xcb == nullptr || xcb_connection_has_error(connection->xcb) != 0) {
        unavailableReason_ = QStringLiteral("Global hot keys are not available: there is no X display.");
        return;
    }
    // Grabs go on the root window of the setup's first screen.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection->xcb)).data;
    connection->root = screen->root;
    connection->symbols = xcb_key_symbols_alloc(connection->xcb);
    connection->notifier =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection->xcb), QSocketNotifier::Read);
    Connection* raw = connection.get();
    // The raw pointer stays valid: the notifier is the signal's context and is destroyed before
    // the Connection it points at.
    QObject::connect(connection->notifier.get(), &QSocketNotifier::activated, connection->notifier.get(),
                     [raw] { raw->readEvents(); });
    connection_ = std::move(connection);
}

X11HotKeyBinder::~X11HotKeyBinder() = default;

bool X11HotKeyBinder::isAvailable() const {
    // This also turns false once the connection fails after setup, as when the X server goes away.
    return connection_ != nullptr && xcb_connection_has_error(connection_->xcb) == 0;
}

QString X11HotKeyBinder::unavailableReason() const {
    if (!unavailableReason_.isEmpty() || isAvailable()) {
        return unavailableReason_;
    }
    return QStringLiteral("Global hot keys are not available: the connection to the X display was lost.");
}

HotKeyBinder::BindResult X11HotKeyBinder::bind(QKeyCombination shortcut, std::function<void()> action) {
    if (!isAvailable()) {
        return BindResult::Unavailable;
    }
    // Any earlier binding of this shortcut is released first, even when the new one then fails, so
    // at most one binding per shortcut exists.
    unbind(shortcut);
    if (!StoredShortcut::isUsable(shortcut)) {
        return BindResult::Invalid;
    }
    const xcb_keysym_t keysym = keysymOf(shortcut.key());
    xcb_keycode_t* keycodes =
        keysym != 0 ? xcb_key_symbols_get_keycode(connection_->symbols, keysym) : nullptr;
    // A null array, or one starting with XCB_NO_SYMBOL, means the key is not on the keyboard map.
    // Otherwise only the first keycode is grabbed.
    if (keycodes == nullptr || keycodes[0] == XCB_NO_SYMBOL) {
        std::free(keycodes);
        return BindResult::Invalid;
    }
    const xcb_keycode_t keycode = keycodes[0];
    std::free(keycodes);
    const std::uint16_t modifiers = modifierMask(shortcut.keyboardModifiers());
    // A refused grab leaves neither a binding nor partial grabs behind.
    if (!connection_->grab(keycode, modifiers)) {
        return BindResult::TakenByAnotherProgram;
    }
    connection_->bindings.push_back({shortcut, keycode, modifiers, std::move(action)});
    return BindResult::Bound;
}

void X11HotKeyBinder::unbind(QKeyCombination shortcut) {
    if (!connection_) {
        return;
    }
    auto& bindings = connection_->bindings;
    for (auto binding = bindings.begin(); binding != bindings.end(); ++binding) {
        if (binding->shortcut == shortcut) {
            connection_->ungrab(binding->keycode, binding->modifiers);
            bindings.erase(binding);
            return;
        }
    }
}

using InstalledBinder = Installed<HotKeyBinder, X11HotKeyBinder>;

HotKeyBinder& HotKeyBinder::shared() {
    return InstalledBinder::current();
}

std::shared_ptr<HotKeyBinder> HotKeyBinder::setShared(std::shared_ptr<HotKeyBinder> binder) {
    return InstalledBinder::replace(std::move(binder));
}

}  // namespace platform
