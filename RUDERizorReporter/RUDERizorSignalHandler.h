#pragma once

#include <signal.h>
#include <ucontext.h>

#include "RUDERizorReporter/RUDERizorError.h"

namespace ruderizor {

// The rest of the callback chain after the callback being run: calling
// `function(signal, info, uap, context)` hands the signal on and answers
// whether anything further along handled it.
struct ruderizor_signal_handler_callback {
    bool (*function)(int signal, siginfo_t* info, ucontext_t* uap, void* context);
    void* context;
};

// A signal callback: runs on the alternate signal stack inside the handler,
// so it must be async-signal-safe. `next` is null for the last entry. Answers
// whether the signal was handled; a signal nobody handled is raised again.
using RUDERizorSignalHandlerCallbackFunc = bool (*)(int signal, siginfo_t* info, ucontext_t* uap,
                                                    void* context,
                                                    const ruderizor_signal_handler_callback* next);

// Hands the signal to `next` and answers its result; not handled without one.
bool ruderizor_signal_handler_callback_next(int signal, siginfo_t* info, ucontext_t* uap,
                                            const ruderizor_signal_handler_callback* next);

// The process's handler for fatal signals. One process action per registered
// signal hands every delivered signal to one process-wide list of callbacks,
// newest first; the list ends with dispatchers that run the action installed
// before ours. Registration is serialized by a mutex; the signal path takes no
// lock and allocates nothing.
class RUDERizorSignalHandler {
public:
    static RUDERizorSignalHandler& sharedHandler();

    // Installs the process action for `signal` once (later calls keep the
    // first one and the action saved then), gives the calling thread its
    // alternate signal stack, and appends one previous-action dispatcher.
    bool registerHandlerWithSignal(int signal, ReporterError* error);

    // registerHandlerWithSignal, then puts {callback, context} at the head of
    // the list. Every callback sees every signal that reaches the handler.
    bool registerHandlerForSignal(int signal, RUDERizorSignalHandlerCallbackFunc callback, void* context,
                                  ReporterError* error);

    // Empties the callback and saved-action lists; installed actions stay.
    static void resetHandlers();

private:
    RUDERizorSignalHandler() = default;
};

}  // namespace ruderizor
