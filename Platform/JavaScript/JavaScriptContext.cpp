#include "Platform/JavaScript/JavaScriptContext.h"

#include <JavaScriptCore/JavaScript.h>

#include <QHash>
#include <array>
#include <optional>

// The engine's execution time limit. The library exports it, but its
// development package does not ship the header that declares it.
extern "C" {
typedef bool (*JSShouldTerminateCallback)(JSContextRef context, void* callbackContext);
JS_EXPORT void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef group, double limit,
                                                   JSShouldTerminateCallback callback, void* callbackContext);
}

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// How often a running script is checked against the deadline and the
// cancellation; also the longest a cancelled script goes on running.
constexpr double kCheckSeconds = 0.1;

// An owned engine string.
class String {
public:
    explicit String(QStringView text)
        : string_(JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(text.utf16()),
                                               static_cast<size_t>(text.size()))) {}
    explicit String(JSStringRef adopted) : string_(adopted) {}
    ~String() {
        if (string_) {
            JSStringRelease(string_);
        }
    }
    String(const String&) = delete;
    String& operator=(const String&) = delete;

    JSStringRef get() const { return string_; }
    QString toQString() const {
        if (!string_) {
            return {};
        }
        return QString(reinterpret_cast<const QChar*>(JSStringGetCharactersPtr(string_)),
                       static_cast<qsizetype>(JSStringGetLength(string_)));
    }

private:
    JSStringRef string_;
};

}  // namespace

struct JavaScriptContext::State {
    JSContextGroupRef group = nullptr;
    JSGlobalContextRef context = nullptr;
    Clock::time_point deadline;
    std::shared_ptr<std::atomic<bool>> cancelled;
    // Why the engine stopped the script, once it has.
    std::optional<JavaScriptEnd> stoppedBy;
    // The functions called so far by name, protected from the collector.
    QHash<QString, JSObjectRef> functions;

    ~State() {
        for (JSObjectRef function : std::as_const(functions)) {
            JSValueUnprotect(context, function);
        }
        if (context) {
            JSGlobalContextRelease(context);
        }
        if (group) {
            JSContextGroupRelease(group);
        }
    }

    std::optional<JavaScriptEnd> reasonToStop() const {
        if (cancelled && cancelled->load()) {
            return JavaScriptEnd::Cancelled;
        }
        if (Clock::now() >= deadline) {
            return JavaScriptEnd::TimedOut;
        }
        return std::nullopt;
    }

    // The engine asks this each time the check interval has passed while a
    // script runs. Saying no arms the next check; the engine arms none by itself.
    static bool shouldTerminate(JSContextRef, void* callbackContext) {
        auto* state = static_cast<State*>(callbackContext);
        state->stoppedBy = state->reasonToStop();
        if (state->stoppedBy) {
            return true;
        }
        state->armCheck();
        return false;
    }

    void armCheck() {
        JSContextGroupSetExecutionTimeLimit(group, kCheckSeconds, &State::shouldTerminate, this);
    }

    // The string form of `value`; converting may itself throw (a symbol, an
    // object whose toString throws).
    JavaScriptOutcome stringForm(JSValueRef value) {
        JSValueRef exception = nullptr;
        const String string(JSValueToStringCopy(context, value, &exception));
        if (exception) {
            return thrown(exception);
        }
        return {JavaScriptEnd::Finished, string.toQString(), JSValueIsUndefined(context, value)};
    }

    JavaScriptOutcome thrown(JSValueRef exception) {
        if (stoppedBy) {
            return {*stoppedBy, {}, false};
        }
        JSValueRef ignored = nullptr;
        const String message(JSValueToStringCopy(context, exception, &ignored));
        QString text = ignored ? QStringLiteral("An exception was thrown.") : message.toQString();
        if (JSValueIsObject(context, exception)) {
            const String lineName(QStringLiteral("line"));
            JSValueRef line = JSObjectGetProperty(context, JSValueToObject(context, exception, nullptr),
                                                  lineName.get(), nullptr);
            if (line && JSValueIsNumber(context, line)) {
                text += QStringLiteral(" (line %1)")
                            .arg(static_cast<long long>(JSValueToNumber(context, line, nullptr)));
            }
        }
        return {JavaScriptEnd::Threw, text, false};
    }

    JSValueRef global(const QString& name, JSValueRef* exception) {
        const String property(name);
        return JSObjectGetProperty(context, JSContextGetGlobalObject(context), property.get(), exception);
    }
};

JavaScriptContext::JavaScriptContext(std::unique_ptr<State> state) : state_(std::move(state)) {}

JavaScriptContext::~JavaScriptContext() = default;

std::unique_ptr<JavaScriptContext> JavaScriptContext::make(JavaScriptLimits limits) {
    auto state = std::make_unique<State>();
    state->deadline = Clock::now() + limits.timeLimit;
    state->cancelled = std::move(limits.cancelled);
    state->group = JSContextGroupCreate();
    if (!state->group) {
        return nullptr;
    }
    state->context = JSGlobalContextCreateInGroup(state->group, nullptr);
    if (!state->context) {
        return nullptr;
    }
    state->armCheck();
    return std::unique_ptr<JavaScriptContext>(new JavaScriptContext(std::move(state)));
}

JavaScriptOutcome JavaScriptContext::evaluate(const QString& source, const QString& sourceName) {
    if (const auto reason = state_->reasonToStop()) {
        return {*reason, {}, false};
    }
    const String script(source);
    const String name(sourceName);
    JSValueRef exception = nullptr;
    JSValueRef value = JSEvaluateScript(state_->context, script.get(), nullptr, name.get(), 1, &exception);
    if (exception || !value) {
        return state_->thrown(exception ? exception : JSValueMakeUndefined(state_->context));
    }
    return state_->stringForm(value);
}

bool JavaScriptContext::isDefined(const QString& name) {
    JSValueRef exception = nullptr;
    JSValueRef value = state_->global(name, &exception);
    return !exception && value && !JSValueIsUndefined(state_->context, value);
}

JavaScriptOutcome JavaScriptContext::call(const QString& name,
                                          const std::vector<JavaScriptArgument>& arguments) {
    if (const auto reason = state_->reasonToStop()) {
        return {*reason, {}, false};
    }
    JSContextRef context = state_->context;
    JSObjectRef function = state_->functions.value(name, nullptr);
    if (!function) {
        JSValueRef exception = nullptr;
        JSValueRef value = state_->global(name, &exception);
        if (exception) {
            return state_->thrown(exception);
        }
        function =
            value && JSValueIsObject(context, value) ? JSValueToObject(context, value, nullptr) : nullptr;
        if (!function || !JSObjectIsFunction(context, function)) {
            return {JavaScriptEnd::Threw, QStringLiteral("TypeError: %1 is not a function").arg(name), false};
        }
        JSValueProtect(context, function);
        state_->functions.insert(name, function);
    }
    // On the stack, where the collector sees them, so the arguments need no
    // protection for the length of the call.
    std::array<JSValueRef, kLargestArgumentCount> values{};
    if (arguments.size() > values.size()) {
        return {JavaScriptEnd::Threw, QStringLiteral("RangeError: too many arguments"), false};
    }
    std::array<std::optional<String>, kLargestArgumentCount> strings;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (const auto* text = std::get_if<QStringView>(&arguments[i])) {
            values[i] = JSValueMakeString(context, strings[i].emplace(*text).get());
        } else {
            values[i] = JSValueMakeNumber(context, std::get<double>(arguments[i]));
        }
    }
    JSValueRef exception = nullptr;
    JSValueRef result =
        JSObjectCallAsFunction(context, function, nullptr, arguments.size(), values.data(), &exception);
    if (exception || !result) {
        return state_->thrown(exception ? exception : JSValueMakeUndefined(context));
    }
    return state_->stringForm(result);
}

}  // namespace platform
