#pragma once

#include <JavaScriptCore/JavaScript.h>

// The engine's execution time limit, and its strings that read characters
// in place. The library exports them, but its development package does not
// ship the headers that declare them.
extern "C" {
typedef bool (*JSShouldTerminateCallback)(JSContextRef context, void* callbackContext);
JS_EXPORT void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef group, double limit,
                                                   JSShouldTerminateCallback callback, void* callbackContext);
JS_EXPORT JSStringRef JSStringCreateWithCharactersNoCopy(const JSChar* chars, size_t numChars);
}

namespace platform {

// The engine's library and the dozens it needs take several milliseconds to
// load and link, which every start of the program paid though few runs use a
// script; it is loaded when the first context is made instead. The program
// does not link it, so its functions are called through this table only.

// Every function of the engine that is called.
#define SCRIVLOOM_JAVASCRIPTCORE_FUNCTIONS(X) \
    X(JSContextGetGlobalObject)               \
    X(JSContextGroupCreate)                   \
    X(JSContextGroupRelease)                  \
    X(JSContextGroupSetExecutionTimeLimit)    \
    X(JSEvaluateScript)                       \
    X(JSGlobalContextCreateInGroup)           \
    X(JSGlobalContextRelease)                 \
    X(JSObjectCallAsFunction)                 \
    X(JSObjectGetProperty)                    \
    X(JSObjectGetTypedArrayBytesPtr)          \
    X(JSObjectIsFunction)                     \
    X(JSObjectMakeTypedArray)                 \
    X(JSStringCreateWithCharacters)           \
    X(JSStringCreateWithCharactersNoCopy)     \
    X(JSStringGetCharactersPtr)               \
    X(JSStringGetLength)                      \
    X(JSStringRelease)                        \
    X(JSValueGetType)                         \
    X(JSValueIsNumber)                        \
    X(JSValueIsObject)                        \
    X(JSValueIsUndefined)                     \
    X(JSValueMakeNumber)                      \
    X(JSValueMakeString)                      \
    X(JSValueMakeUndefined)                   \
    X(JSValueProtect)                         \
    X(JSValueToNumber)                        \
    X(JSValueToObject)                        \
    X(JSValueToStringCopy)                    \
    X(JSValueUnprotect)

struct JavaScriptCoreLibrary {
#define SCRIVLOOM_JAVASCRIPTCORE_SLOT(name) decltype(&::name) name = nullptr;
    SCRIVLOOM_JAVASCRIPTCORE_FUNCTIONS(SCRIVLOOM_JAVASCRIPTCORE_SLOT)
#undef SCRIVLOOM_JAVASCRIPTCORE_SLOT
};

// The engine, loaded at the first call; null when its library or one of the
// functions cannot be found (no script can run then).
const JavaScriptCoreLibrary* javaScriptCore();

// The engine loaded without its cages. With them it reserves some 70 GB of
// address space up front and fills it without mapping more; without them it
// maps memory as it uses it, so that a bound on the process's address space
// (ProcessMemory.h) bounds everything the engine holds: its heap, and the
// stores of strings and typed arrays. The cages harden a browser against
// exploits of the engine; for a user's own script in a process of its own
// they only hide memory from the bound. Only for a process that runs scripts
// alone, asked before anything else loads the engine (the engine reads the
// environment once, and this changes it); null when the engine was loaded
// with its cages before, or cannot be loaded.
const JavaScriptCoreLibrary* javaScriptCoreWithoutCages();

}  // namespace platform
