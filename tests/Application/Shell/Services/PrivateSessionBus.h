#pragma once

#include <string>

namespace servicestest {

// A session bus of its own for the whole test program: a dbus-daemon
// started at the first call, whose address is put in
// DBUS_SESSION_BUS_ADDRESS, and which is ended when the program ends.
// Answers the address, or "" when no daemon could be started.
const std::string& privateSessionBus();

}  // namespace servicestest
