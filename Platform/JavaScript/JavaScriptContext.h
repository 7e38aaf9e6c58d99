#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

namespace platform {

// ----- Running JavaScript: one engine context per run

// How a piece of script work ended.
enum class JavaScriptEnd {
    // The program or the call ran to its end.
    Finished,
    // It threw (a syntax error counts as thrown by the evaluation).
    Threw,
    // The run's time limit passed; the engine stopped the script.
    TimedOut,
    // The run was cancelled from another thread.
    Cancelled,
    // The run grew the process's memory past its limit; the engine stopped
    // the script.
    OutOfMemory,
};

// The kinds of JavaScript values.
enum class JavaScriptType { Undefined, Null, Boolean, Number, String, Symbol, Object };

// What an evaluation or a call left behind.
struct JavaScriptOutcome {
    JavaScriptEnd end = JavaScriptEnd::Finished;
    // Finished: the string form of the value ("undefined", "null", "42" ...).
    // Threw: the exception's string form, with " (line N)" when the engine
    // knows the line. Otherwise empty.
    QString text;
    // Finished only: the kind of the value.
    JavaScriptType type = JavaScriptType::Undefined;

    bool finished() const { return end == JavaScriptEnd::Finished; }
    bool isUndefined() const { return finished() && type == JavaScriptType::Undefined; }
};

// The global function of this name, passed as an argument; it is read as
// call() reads it.
struct JavaScriptGlobalFunction {
    QString name;
};

// A part of a text that the script reads where it lies, without a copy:
// the context keeps the text (a shared reference) until it is destroyed, as
// long as any string the engine made from it may live. For a long text
// handed over in parts, each of which a copy would cost fresh memory.
struct JavaScriptTextPart {
    QString text;
    qsizetype start = 0;
    qsizetype length = 0;
};

// An argument of a call: a string (it need only live until the call
// returns), a part of a text kept by the context, a number, a global
// function, or numbers passed as one Uint32Array (copied).
using JavaScriptArgument = std::variant<QStringView, JavaScriptTextPart, double, JavaScriptGlobalFunction,
                                        std::span<const std::uint32_t>>;
// The most arguments a call takes.
inline constexpr std::size_t kLargestArgumentCount = 8;

// Limits of one run, shared by everything the run evaluates and calls.
struct JavaScriptLimits {
    // The whole run may take this long (wall clock, from make()); the engine
    // interrupts a script that is still running then, even an endless loop.
    std::chrono::milliseconds timeLimit{10'000};
    // Set from any thread to stop the run as soon as the engine notices
    // (within about a tenth of a second). May be null.
    std::shared_ptr<std::atomic<bool>> cancelled;
    // The run may grow the process's memory (processMemoryInUse()) by at
    // most this many bytes over what it held at make(); past that the engine
    // stops the script. The engine offers no limit of its own and dies when
    // an allocation fails, so the growth is checked with the time, about ten
    // times a second: a script allocating fast goes past the limit by what it
    // allocates in that time. 0: no limit.
    std::uint64_t memoryLimit = 0;
    // The process exists for this run alone, so the memory limit can bound
    // the whole of it and hold for anything the script does: the engine is
    // loaded without its cages (javaScriptCoreWithoutCages()) and, once the
    // context is made, the address space may grow by at most memoryLimit
    // (boundAddressSpaceGrowth()). The checks above cannot see a single long
    // operation of the engine (joining or flattening a long string) nor
    // memory mapped and not yet written (a fresh typed array); the kernel's
    // bound sees every mapping. An allocation past it makes the engine throw
    // an out-of-memory error, or end the process. The error ends the run as
    // OutOfMemory when the bound has no room left for an eighth of the limit
    // or the run held a quarter of it at some time; otherwise it is thrown
    // as the engine said it ("RangeError: Out of memory", which is also its
    // error for a string longer than it takes). The process's peak resident
    // memory (its wait4 usage too) counts from make(). make() fails when the
    // bound cannot be set or the engine was loaded with its cages before.
    bool boundsTheProcess = false;
};

// A JavaScript context of its own, with the language's built-ins only: no
// file, network or process access and no timers. Nothing is shared
// with any other context. It is used by one thread at a time (any thread).
// Strings cross as UTF-16 unchanged, so any text, unpaired surrogates
// included, reaches the script and comes back as it was; a string longer than
// the engine takes (2^31 - 1 units) is a RangeError of the call.
class JavaScriptContext {
public:
    // A fresh context whose run is bound by `limits`; null when the engine
    // cannot make one.
    static std::unique_ptr<JavaScriptContext> make(JavaScriptLimits limits);
    ~JavaScriptContext();
    JavaScriptContext(const JavaScriptContext&) = delete;
    JavaScriptContext& operator=(const JavaScriptContext&) = delete;

    // Runs `source` as a program; `sourceName` names it in error messages.
    // Past the time limit or once cancelled, nothing runs and the outcome says so.
    JavaScriptOutcome evaluate(const QString& source, const QString& sourceName);

    // True when the global `name` holds anything but undefined.
    bool isDefined(const QString& name);

    // Calls the global `name` with `arguments` (this: undefined). The global
    // is read at the first call of that name, and the function found then is
    // the one every later call of the name runs. A global that is not a
    // function throws a TypeError, as calling it in script would.
    JavaScriptOutcome call(const QString& name, const std::vector<JavaScriptArgument>& arguments);

    // Runs `source`, an expression whose value is a function, and keeps that
    // function as the helper `name`: the program never sees it, and what it
    // took from the built-ins while being made stays as it was even when the
    // program later changes them. Made before the program runs, a helper
    // can do the application's part of the work in the engine.
    JavaScriptOutcome defineHelper(const QString& name, const QString& source);

    // Calls the helper `name` (a TypeError when there is none).
    JavaScriptOutcome callHelper(const QString& name, const std::vector<JavaScriptArgument>& arguments);

private:
    struct State;
    explicit JavaScriptContext(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace platform
