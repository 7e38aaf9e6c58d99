#pragma once

#include <optional>
#include <string>

namespace platform {

// Engines whose libraries are large (with the dozens those need in turn) are
// built as modules: shared libraries of this program that it loads the first
// time the engine is used instead of linking them, so that a start does not
// map and relocate what most runs never touch.
//
// Where a module (or a helper program of this one) is looked for, in order:
// - `installed`: its path relative to the folder of the running program, as
//   an installation lays it out ("../lib/<arch>/scrivloom/<file>");
// - `built`: the absolute path where the build made it, for programs run from
//   the build tree (the application, tests, benchmarks).
struct ModuleLocation {
    const char* installed;
    const char* built;
};

// Loads the first module of `location` that exists and answers the address
// of its exported `symbol`. Null when none loads or the one loaded lacks the
// symbol; `failure` then says why (the loader's own message, or the path that
// is missing). A module stays loaded for the life of the process, so the
// address stays valid. Thread-safe; every call loads again (the system keeps
// one copy), so callers keep the answer.
void* loadModuleSymbol(const ModuleLocation& location, const char* symbol, std::string& failure);

// The first program of `location` that exists and may be run: a helper of
// this program, laid out as its modules are. Nothing when there is none.
std::optional<std::string> helperProgramPath(const ModuleLocation& location);

// A module's exported table of functions, of type `Table`, as one load of it
// found it: the table, or null and why.
template <typename Table>
struct ModuleTable {
    const Table* table = nullptr;
    std::string failure;

    static ModuleTable load(const ModuleLocation& location, const char* symbol) {
        ModuleTable loaded;
        loaded.table = static_cast<const Table*>(loadModuleSymbol(location, symbol, loaded.failure));
        return loaded;
    }
};

}  // namespace platform
