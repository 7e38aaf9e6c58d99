#include "RUDERizorReporter/RUDERizorSignalHandler.h"

#include <cerrno>
#include <mutex>

#include "RUDERizorReporter/AlternateSignalStack.h"
#include "RUDERizorReporter/AsyncList.h"

namespace ruderizor {
namespace {

struct CallbackEntry {
    RUDERizorSignalHandlerCallbackFunc callback;
    void* context;
};

struct SavedAction {
    int signal;
    struct sigaction action;
};

using CallbackList = ruderizor_async_list<CallbackEntry>;
using SavedActionList = ruderizor_async_list<SavedAction>;

// Constant-initialized, so a signal arriving before any registration finds
// empty lists; their destructors free the nodes at exit.
CallbackList callbacks;
SavedActionList savedActions;
std::mutex registration;

bool dispatchFrom(CallbackList::node* entry, int signal, siginfo_t* info, ucontext_t* uap);

// The `next` step handed to a callback: dispatches to the entry after the one
// in `context`.
bool dispatchAfter(int signal, siginfo_t* info, ucontext_t* uap, void* context) {
    auto* entry = static_cast<CallbackList::node*>(context);
    return dispatchFrom(callbacks.next(entry), signal, info, uap);
}

bool dispatchFrom(CallbackList::node* entry, int signal, siginfo_t* info, ucontext_t* uap) {
    if (entry == nullptr) {
        return false;
    }
    ruderizor_signal_handler_callback next{&dispatchAfter, entry};
    bool hasNext = callbacks.next(entry) != nullptr;
    return entry->value.callback(signal, info, uap, entry->value.context, hasNext ? &next : nullptr);
}

void processSignalHandler(int signal, siginfo_t* info, void* uapVoid) {
    auto* uap = static_cast<ucontext_t*>(uapVoid);
    int savedErrno = errno;
    callbacks.set_reading(true);
    bool handled = dispatchFrom(callbacks.next(nullptr), signal, info, uap);
    callbacks.set_reading(false);
    if (!handled) {
        // The raised signal arrives once this handler returns. Were our own
        // action still installed it would land here again, unhandled again,
        // forever; the default action ends the process instead.
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) &&
            current.sa_sigaction == &processSignalHandler) {
            struct sigaction fallback {};
            fallback.sa_handler = SIG_DFL;
            sigemptyset(&fallback.sa_mask);
            sigaction(signal, &fallback, nullptr);
        }
        raise(signal);
    }
    errno = savedErrno;
}

// Runs the action that was installed before ours, after everything later in
// the list had its turn.
bool previousActionDispatcher(int signal, siginfo_t* info, ucontext_t* uap, void*,
                              const ruderizor_signal_handler_callback* next) {
    if (ruderizor_signal_handler_callback_next(signal, info, uap, next)) {
        return true;
    }
    bool found = false;
    struct sigaction previous {};
    savedActions.set_reading(true);
    for (SavedActionList::node* node = savedActions.next(nullptr); node != nullptr;
         node = savedActions.next(node)) {
        if (node->value.signal == signal) {
            previous = node->value.action;
            found = true;
            break;
        }
    }
    savedActions.set_reading(false);
    if (!found) {
        return false;
    }
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal, info, uap);
        return true;
    }
    if (previous.sa_handler == SIG_IGN) {
        return true;
    }
    if (previous.sa_handler == SIG_DFL) {
        return false;
    }
    previous.sa_handler(signal);
    return true;
}

template <typename List>
void removeAll(List& list) {
    list.set_reading(true);
    typename List::node* node = list.next(nullptr);
    list.set_reading(false);
    while (node != nullptr) {
        list.set_reading(true);
        typename List::node* following = list.next(node);
        list.remove(node);
        list.set_reading(false);
        node = following;
    }
}

}  // namespace

bool ruderizor_signal_handler_callback_next(int signal, siginfo_t* info, ucontext_t* uap,
                                            const ruderizor_signal_handler_callback* next) {
    if (next == nullptr) {
        return false;
    }
    return next->function(signal, info, uap, next->context);
}

RUDERizorSignalHandler& RUDERizorSignalHandler::sharedHandler() {
    static RUDERizorSignalHandler shared;
    return shared;
}

bool RUDERizorSignalHandler::registerHandlerWithSignal(int signal, ReporterError* error) {
    std::lock_guard<std::mutex> guard(registration);
    if (!ruderizor_install_thread_signal_stack()) {
        setPosixError(error, errno, "Could not initialize alternative signal stack");
        return false;
    }
    callbacks.append(CallbackEntry{&previousActionDispatcher, nullptr});

    bool known = false;
    savedActions.set_reading(true);
    for (SavedActionList::node* node = savedActions.next(nullptr); node != nullptr;
         node = savedActions.next(node)) {
        known = known || node->value.signal == signal;
    }
    savedActions.set_reading(false);
    if (known) {
        return true;
    }

    struct sigaction action {};
    action.sa_sigaction = &processSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    SavedAction saved{};
    saved.signal = signal;
    if (sigaction(signal, &action, &saved.action) != 0) {
        setPosixError(error, errno, "Failed to register signal handler");
        return false;
    }
    // After resetHandlers our own action is still installed; saving it as the
    // previous one would make the dispatcher call this handler from inside
    // itself without end, so the default action stands in for it.
    if ((saved.action.sa_flags & SA_SIGINFO) && saved.action.sa_sigaction == &processSignalHandler) {
        saved.action = {};
        saved.action.sa_handler = SIG_DFL;
        sigemptyset(&saved.action.sa_mask);
    }
    savedActions.append(saved);
    return true;
}

bool RUDERizorSignalHandler::registerHandlerForSignal(int signal, RUDERizorSignalHandlerCallbackFunc callback,
                                                      void* context, ReporterError* error) {
    if (!registerHandlerWithSignal(signal, error)) {
        return false;
    }
    std::lock_guard<std::mutex> guard(registration);
    callbacks.prepend(CallbackEntry{callback, context});
    return true;
}

void RUDERizorSignalHandler::resetHandlers() {
    std::lock_guard<std::mutex> guard(registration);
    removeAll(savedActions);
    removeAll(callbacks);
}

}  // namespace ruderizor
