#include "Platform/Foundation/LoadableModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {

// The places of `location`, in the order they are tried; the installed one
// is empty when the running program cannot be found.
std::array<std::string, 2> places(const ModuleLocation& location) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    std::string installed;
    if (!error) {
        installed = (program.parent_path() / location.installed).lexically_normal().string();
    }
    return {installed, std::string(location.built)};
}

}  // namespace

std::optional<std::string> helperProgramPath(const ModuleLocation& location) {
    for (const std::string& path : places(location)) {
        if (!path.empty() && ::access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
    return std::nullopt;
}

void* loadModuleSymbol(const ModuleLocation& location, const char* symbol, std::string& failure) {
    failure = std::string(location.built) + " is missing";
    for (const std::string& path : places(location)) {
        if (path.empty() || ::access(path.c_str(), R_OK) != 0) {
            continue;
        }
        // Local: each module's engine libraries stay out of the way of the
        // program's own symbols and of the other modules'.
        void* const module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            failure = ::dlerror();
            continue;
        }
        if (void* const address = ::dlsym(module, symbol)) {
            return address;
        }
        failure = path + " does not export " + symbol;
    }
    return nullptr;
}

}  // namespace platform
