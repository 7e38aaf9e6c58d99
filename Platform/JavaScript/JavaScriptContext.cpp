#include "Platform/JavaScript/JavaScriptContext.h"

#include <QHash>
#include <array>
#include <cstring>
#include <optional>

#include "Platform/JavaScript/JavaScriptCoreLibrary.h"
#include "Platform/JavaScript/ProcessMemory.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// How often a running script is checked against the deadline, the memory
// limit and the cancellation; also the longest a cancelled script goes on
// running.
constexpr double kCheckSeconds = 0.1;

// The longest string the engine takes.
constexpr qsizetype kLongestString = 0x7FFFFFFF;

// What the engine throws when it cannot get memory, or would make a string
// longer than it takes.
const QString kOutOfMemoryError = QStringLiteral("RangeError: Out of memory");

// Under the bound on the address space, the engine's out-of-memory error is
// the bound reached when the bound has no room left for an eighth of the
// limit, or when the run held a quarter of its limit at some time. The bound
// refuses a mapping only once the run holds what it allows less that
// mapping: a run below both would have asked for most of its limit at once.
// The engine's error for a string longer than it takes reads the same and
// comes with next to no memory held; below both, the engine's error stands
// as it said it.
constexpr std::uint64_t kRoomShare = 8;
constexpr std::uint64_t kHeldShare = 4;

// The engine's functions; only called once a context has been made, so the
// library is known to be loaded.
const JavaScriptCoreLibrary& engine() {
    return *javaScriptCore();
}

JavaScriptType typeOf(JSContextRef context, JSValueRef value) {
    switch (engine().JSValueGetType(context, value)) {
        case kJSTypeUndefined:
            return JavaScriptType::Undefined;
        case kJSTypeNull:
            return JavaScriptType::Null;
        case kJSTypeBoolean:
            return JavaScriptType::Boolean;
        case kJSTypeNumber:
            return JavaScriptType::Number;
        case kJSTypeString:
            return JavaScriptType::String;
        case kJSTypeSymbol:
            return JavaScriptType::Symbol;
        default:
            return JavaScriptType::Object;
    }
}

JavaScriptOutcome threwError(const QString& message) {
    return {JavaScriptEnd::Threw, message, JavaScriptType::Undefined};
}

// An owned engine string.
class String {
public:
    explicit String(QStringView text)
        : string_(engine().JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(text.utf16()),
                                                        static_cast<size_t>(text.size()))) {}
    explicit String(JSStringRef adopted) : string_(adopted) {}
    // The engine's string reads `text` in place; whoever makes it keeps the
    // characters alive for as long as the engine may.
    static JSStringRef inPlace(QStringView text) {
        return engine().JSStringCreateWithCharactersNoCopy(reinterpret_cast<const JSChar*>(text.utf16()),
                                                           static_cast<size_t>(text.size()));
    }
    ~String() {
        if (string_) {
            engine().JSStringRelease(string_);
        }
    }
    String(const String&) = delete;
    String& operator=(const String&) = delete;

    JSStringRef get() const { return string_; }
    QString toQString() const {
        if (!string_) {
            return {};
        }
        return QString(reinterpret_cast<const QChar*>(engine().JSStringGetCharactersPtr(string_)),
                       static_cast<qsizetype>(engine().JSStringGetLength(string_)));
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
    // The process's memory when the run began, and how far it may grow.
    std::uint64_t memoryAtStart = 0;
    std::uint64_t memoryLimit = 0;
    // Set once the memory passed its limit: the run stays over, as it does
    // past the deadline, whatever the collector takes back afterwards.
    bool outOfMemory = false;
    // The process's address space is bounded for this run, so the engine's
    // out-of-memory error may be the limit reached (nearTheBound).
    bool boundsTheProcess = false;
    // What was resident when the bound was set, where the run's peak starts.
    std::uint64_t residentAtStart = 0;
    // Why the engine stopped the script, once it has.
    std::optional<JavaScriptEnd> stoppedBy;
    // The functions called so far by name, and the helpers, protected from
    // the collector.
    QHash<QString, JSObjectRef> functions;
    QHash<QString, JSObjectRef> helpers;
    // The texts whose characters the engine's strings read in place, kept
    // until the context and its group, and every string in them, are gone.
    std::vector<QString> lentTexts;

    ~State() {
        for (const auto* table : {&functions, &helpers}) {
            for (JSObjectRef function : *table) {
                engine().JSValueUnprotect(context, function);
            }
        }
        if (context) {
            engine().JSGlobalContextRelease(context);
        }
        if (group) {
            engine().JSContextGroupRelease(group);
        }
    }

    std::optional<JavaScriptEnd> reasonToStop() const {
        if (cancelled && cancelled->load()) {
            return JavaScriptEnd::Cancelled;
        }
        if (Clock::now() >= deadline) {
            return JavaScriptEnd::TimedOut;
        }
        if (outOfMemory) {
            return JavaScriptEnd::OutOfMemory;
        }
        return std::nullopt;
    }

    // Whether the run came near the bound (kRoomShare, kHeldShare).
    bool nearTheBound() const {
        if (!addressSpaceHasRoom(memoryLimit / kRoomShare)) {
            return true;
        }
        const std::uint64_t peak = peakResidentMemory();
        return peak > residentAtStart && peak - residentAtStart >= memoryLimit / kHeldShare;
    }

    // Only a running script grows the memory, so it is read only while one
    // runs, not at every call into the engine.
    void checkMemory() {
        if (memoryLimit > 0 && !outOfMemory) {
            const std::uint64_t now = processMemoryInUse();
            outOfMemory = now > memoryAtStart && now - memoryAtStart > memoryLimit;
        }
    }

    // The engine asks this each time the check interval has passed while a
    // script runs. Saying no arms the next check; the engine arms none by itself.
    static bool shouldTerminate(JSContextRef, void* callbackContext) {
        auto* state = static_cast<State*>(callbackContext);
        state->checkMemory();
        state->stoppedBy = state->reasonToStop();
        if (state->stoppedBy) {
            return true;
        }
        state->armCheck();
        return false;
    }

    void armCheck() {
        engine().JSContextGroupSetExecutionTimeLimit(group, kCheckSeconds, &State::shouldTerminate, this);
    }

    // The string form of `value`; converting may itself throw (a symbol, an
    // object whose toString throws).
    JavaScriptOutcome stringForm(JSValueRef value) {
        JSValueRef exception = nullptr;
        const String string(engine().JSValueToStringCopy(context, value, &exception));
        if (exception) {
            return thrown(exception);
        }
        return {JavaScriptEnd::Finished, string.toQString(), typeOf(context, value)};
    }

    JavaScriptOutcome thrown(JSValueRef exception) {
        if (stoppedBy) {
            return {*stoppedBy, {}, JavaScriptType::Undefined};
        }
        JSValueRef ignored = nullptr;
        const String message(engine().JSValueToStringCopy(context, exception, &ignored));
        QString text = ignored ? QStringLiteral("An exception was thrown.") : message.toQString();
        if (boundsTheProcess && text == kOutOfMemoryError && nearTheBound()) {
            outOfMemory = true;
            return {JavaScriptEnd::OutOfMemory, {}, JavaScriptType::Undefined};
        }
        if (engine().JSValueIsObject(context, exception)) {
            const String lineName(QStringLiteral("line"));
            JSValueRef line = engine().JSObjectGetProperty(
                context, engine().JSValueToObject(context, exception, nullptr), lineName.get(), nullptr);
            if (line && engine().JSValueIsNumber(context, line)) {
                text += QStringLiteral(" (line %1)")
                            .arg(static_cast<long long>(engine().JSValueToNumber(context, line, nullptr)));
            }
        }
        return threwError(text);
    }

    JSValueRef global(const QString& name, JSValueRef* exception) {
        const String property(name);
        return engine().JSObjectGetProperty(context, engine().JSContextGetGlobalObject(context),
                                            property.get(), exception);
    }

    // The global function `name`, read at its first use; nothing, and the
    // outcome to report, when there is none.
    std::optional<JavaScriptOutcome> function(const QString& name, JSObjectRef& found) {
        found = functions.value(name, nullptr);
        if (found) {
            return std::nullopt;
        }
        JSValueRef exception = nullptr;
        JSValueRef value = global(name, &exception);
        if (exception) {
            return thrown(exception);
        }
        found = value && engine().JSValueIsObject(context, value)
                    ? engine().JSValueToObject(context, value, nullptr)
                    : nullptr;
        if (!found || !engine().JSObjectIsFunction(context, found)) {
            found = nullptr;
            return threwError(QStringLiteral("TypeError: %1 is not a function").arg(name));
        }
        engine().JSValueProtect(context, found);
        functions.insert(name, found);
        return std::nullopt;
    }

    JavaScriptOutcome invoke(JSObjectRef function, const std::vector<JavaScriptArgument>& arguments);
};

JavaScriptContext::JavaScriptContext(std::unique_ptr<State> state) : state_(std::move(state)) {}

JavaScriptContext::~JavaScriptContext() = default;

std::unique_ptr<JavaScriptContext> JavaScriptContext::make(JavaScriptLimits limits) {
    if (!(limits.boundsTheProcess ? javaScriptCoreWithoutCages() : javaScriptCore())) {
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->deadline = Clock::now() + limits.timeLimit;
    state->cancelled = std::move(limits.cancelled);
    state->memoryLimit = limits.memoryLimit;
    state->boundsTheProcess = limits.boundsTheProcess;
    state->group = engine().JSContextGroupCreate();
    if (!state->group) {
        return nullptr;
    }
    state->context = engine().JSGlobalContextCreateInGroup(state->group, nullptr);
    if (!state->context) {
        return nullptr;
    }
    // Taken once the engine is loaded and the context made, so that neither
    // counts against the script.
    if (state->memoryLimit > 0) {
        state->memoryAtStart = processMemoryInUse();
        if (state->boundsTheProcess) {
            if (!boundAddressSpaceGrowth(state->memoryLimit)) {
                return nullptr;
            }
            // The process is the run's: its peak from here on is the run's.
            restartPeakResidentMemory();
            state->residentAtStart = peakResidentMemory();
        }
    }
    state->armCheck();
    return std::unique_ptr<JavaScriptContext>(new JavaScriptContext(std::move(state)));
}

JavaScriptOutcome JavaScriptContext::evaluate(const QString& source, const QString& sourceName) {
    if (const auto reason = state_->reasonToStop()) {
        return {*reason, {}, JavaScriptType::Undefined};
    }
    if (source.size() > kLongestString) {
        return threwError(QStringLiteral("RangeError: the program is too long"));
    }
    const String script(source);
    const String name(sourceName);
    JSValueRef exception = nullptr;
    JSValueRef value =
        engine().JSEvaluateScript(state_->context, script.get(), nullptr, name.get(), 1, &exception);
    if (exception || !value) {
        return state_->thrown(exception ? exception : engine().JSValueMakeUndefined(state_->context));
    }
    return state_->stringForm(value);
}

bool JavaScriptContext::isDefined(const QString& name) {
    JSValueRef exception = nullptr;
    JSValueRef value = state_->global(name, &exception);
    return !exception && value && !engine().JSValueIsUndefined(state_->context, value);
}

JavaScriptOutcome JavaScriptContext::call(const QString& name,
                                          const std::vector<JavaScriptArgument>& arguments) {
    if (const auto reason = state_->reasonToStop()) {
        return {*reason, {}, JavaScriptType::Undefined};
    }
    JSObjectRef function = nullptr;
    if (auto failure = state_->function(name, function)) {
        return *failure;
    }
    return state_->invoke(function, arguments);
}

JavaScriptOutcome JavaScriptContext::defineHelper(const QString& name, const QString& source) {
    if (source.size() > kLongestString) {
        return threwError(QStringLiteral("RangeError: the helper is too long"));
    }
    const String script(source);
    const String sourceName(name);
    JSValueRef exception = nullptr;
    JSValueRef value =
        engine().JSEvaluateScript(state_->context, script.get(), nullptr, sourceName.get(), 1, &exception);
    if (exception || !value) {
        return state_->thrown(exception ? exception : engine().JSValueMakeUndefined(state_->context));
    }
    JSObjectRef function = engine().JSValueIsObject(state_->context, value)
                               ? engine().JSValueToObject(state_->context, value, nullptr)
                               : nullptr;
    if (!function || !engine().JSObjectIsFunction(state_->context, function)) {
        return threwError(QStringLiteral("TypeError: the helper %1 is not a function").arg(name));
    }
    engine().JSValueProtect(state_->context, function);
    if (JSObjectRef previous = state_->helpers.value(name, nullptr)) {
        engine().JSValueUnprotect(state_->context, previous);
    }
    state_->helpers.insert(name, function);
    return {JavaScriptEnd::Finished, {}, JavaScriptType::Object};
}

JavaScriptOutcome JavaScriptContext::callHelper(const QString& name,
                                                const std::vector<JavaScriptArgument>& arguments) {
    if (const auto reason = state_->reasonToStop()) {
        return {*reason, {}, JavaScriptType::Undefined};
    }
    JSObjectRef helper = state_->helpers.value(name, nullptr);
    if (!helper) {
        return threwError(QStringLiteral("TypeError: there is no helper %1").arg(name));
    }
    return state_->invoke(helper, arguments);
}

JavaScriptOutcome JavaScriptContext::State::invoke(JSObjectRef function,
                                                   const std::vector<JavaScriptArgument>& arguments) {
    // On the stack, where the collector sees them, so the arguments need no
    // protection for the length of the call.
    std::array<JSValueRef, kLargestArgumentCount> values{};
    if (arguments.size() > values.size()) {
        return threwError(QStringLiteral("RangeError: too many arguments"));
    }
    std::array<std::optional<String>, kLargestArgumentCount> strings;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        JSValueRef exception = nullptr;
        if (const auto* text = std::get_if<QStringView>(&arguments[i])) {
            if (text->size() > kLongestString) {
                return threwError(QStringLiteral("RangeError: the text is too long"));
            }
            values[i] = engine().JSValueMakeString(context, strings[i].emplace(*text).get());
        } else if (const auto* part = std::get_if<JavaScriptTextPart>(&arguments[i])) {
            if (part->length > kLongestString) {
                return threwError(QStringLiteral("RangeError: the text is too long"));
            }
            if (lentTexts.empty() || lentTexts.back().constData() != part->text.constData()) {
                lentTexts.push_back(part->text);
            }
            values[i] = engine().JSValueMakeString(
                context,
                strings[i]
                    .emplace(String::inPlace(QStringView(part->text).sliced(part->start, part->length)))
                    .get());
        } else if (const auto* number = std::get_if<double>(&arguments[i])) {
            values[i] = engine().JSValueMakeNumber(context, *number);
        } else if (const auto* global = std::get_if<JavaScriptGlobalFunction>(&arguments[i])) {
            JSObjectRef found = nullptr;
            if (auto failure = this->function(global->name, found)) {
                return *failure;
            }
            values[i] = found;
        } else {
            const auto numbers = std::get<std::span<const std::uint32_t>>(arguments[i]);
            JSObjectRef array = engine().JSObjectMakeTypedArray(context, kJSTypedArrayTypeUint32Array,
                                                                numbers.size(), &exception);
            void* bytes =
                array ? engine().JSObjectGetTypedArrayBytesPtr(context, array, &exception) : nullptr;
            if (exception || !bytes) {
                return thrown(exception ? exception : engine().JSValueMakeUndefined(context));
            }
            std::memcpy(bytes, numbers.data(), numbers.size_bytes());
            values[i] = array;
        }
    }
    JSValueRef exception = nullptr;
    JSValueRef result = engine().JSObjectCallAsFunction(context, function, nullptr, arguments.size(),
                                                        values.data(), &exception);
    if (exception || !result) {
        return thrown(exception ? exception : engine().JSValueMakeUndefined(context));
    }
    return stringForm(result);
}

}  // namespace platform
