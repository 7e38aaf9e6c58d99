#pragma once

#include <string>

namespace support {

// A Secret Service of the test program's own, for tests of code that reads
// the desktop's keyring, touching no keyring or session of the user's: a
// dbus-daemon whose only services are gnome-keyring-daemon, started by the
// first call to the service with its login keyring made (or opened) and
// unlocked in a private home, and the keyring's two unlock prompters, which
// only write down that they were asked for and then fail to start, as a
// prompt that nobody answers (the keyring takes it as dismissed).
//
// One per test program, made by the first call of privateKeyring() and ended
// with the program: the keyring's client library keeps the first session
// bus it reached for the whole process. Every call of privateKeyring() puts
// the bus's address in DBUS_SESSION_BUS_ADDRESS again, for tests that set
// another one meanwhile. Main thread only.
class PrivateKeyring {
public:
    PrivateKeyring();
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    // The bus's address; empty when dbus-daemon could not be started.
    const std::string& address() const { return address_; }

    // How many unlock prompts the keyring asked for so far.
    int promptsAsked() const;

    // Locks the login keyring, as the desktop does when the screen locks;
    // false when the keyring did not answer.
    bool lock();
    // Unlocks it again with its password, as the desktop's login does,
    // without a prompt; false when the keyring did not answer.
    bool unlock();

private:
    struct State;
    State* state_;
    std::string address_;
};

PrivateKeyring& privateKeyring();

// The private keyring locked while the object lives, unlocked again after,
// so a test that locks it leaves it as the next test expects it.
class LockedKeyring {
public:
    LockedKeyring() : locked_(privateKeyring().lock()) {}
    ~LockedKeyring() { privateKeyring().unlock(); }
    LockedKeyring(const LockedKeyring&) = delete;
    LockedKeyring& operator=(const LockedKeyring&) = delete;

    // Whether locking worked.
    bool isLocked() const { return locked_; }

private:
    bool locked_;
};

}  // namespace support
