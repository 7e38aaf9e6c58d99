/*
 * Holds one process-wide ShellServices pointer, null until setCurrent stores one; setCurrent never
 * deletes or owns it.
 */
#include "Application/Commands/ShellServices.h"

namespace scrivloom {

namespace {
ShellServices*& installedServices() {
    static ShellServices* services = nullptr;
    return services;
}
}  // namespace

ShellServices* ShellServices::current() {
    return installedServices();
}

void ShellServices::setCurrent(ShellServices* services) {
    installedServices() = services;
}

}  // namespace scrivloom
