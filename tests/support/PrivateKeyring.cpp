/*
 * Runs a private D-Bus session bus whose only service folder starts gnome-keyring-daemon, unlocked
 * with a fixed password, and two prompter services that fail after appending their name to a file.
 * The constructor writes the service files and bus configuration into a temporary folder, starts
 * the bus and opens connections. If the bus cannot start, it returns early, leaving the address
 * empty and no control connection, so lock and unlock answer false. promptsAsked counts the lines
 * the prompters wrote. privateKeyring keeps one instance per process and points
 * DBUS_SESSION_BUS_ADDRESS at its bus.
 */
#include "tests/support/PrivateKeyring.h"

#include <gio/gio.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempDir.h"

namespace support {
namespace {

constexpr char kPassword[] = "test";
constexpr char kServiceName[] = "org.freedesktop.secrets";
constexpr char kServicePath[] = "/org/freedesktop/secrets";
constexpr char kServiceInterface[] = "org.freedesktop.Secret.Service";
constexpr char kLogin[] = "/org/freedesktop/secrets/collection/login";

// Writes a D-Bus activation file, so the bus runs `command` the first time `name` is asked for.
void writeService(const std::filesystem::path& folder, const std::string& name, const std::string& command) {
    writeFile(folder / (name + ".service"), "[D-BUS Service]\nName=" + name + "\nExec=" + command + "\n");
}

// The session configuration's rules, with the folder of the services above
// as the only place services are started from.
std::string configuration(const std::filesystem::path& services) {
    // The default policy lets any connection own any name and send to any destination, so the
    // keyring and the test clients need no further rules.
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:tmpdir=/tmp</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <servicedir>" +
           services.string() +
           "</servicedir>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

// Calls a method of the keyring's service object; the reply, or null.
GVariant* callService(GDBusConnection* connection, const char* interface, const char* method,
                      GVariant* parameters) {
    // Errors are discarded and the default timeout applies, so a failed call shows only as null.
    return g_dbus_connection_call_sync(connection, kServiceName, kServicePath, interface, method, parameters,
                                       nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
}

}  // namespace

struct PrivateKeyring::State {
    TempDir folder;
    std::filesystem::path prompts = folder / "prompts";
    pid_t daemon = 0;
    // GLib's shared session connection, which the keyring's client library
    // uses: held with exit-on-close off, so that the daemon ending with the
    // program does not end the program with a signal.
    GDBusConnection* sharedBus = nullptr;
    // A connection of this object's own that locks and unlocks.
    GDBusConnection* control = nullptr;
};

PrivateKeyring::PrivateKeyring() : state_(new State) {
    const auto services = state_->folder / "services";
    const auto home = state_->folder / "home";
    const auto runtime = state_->folder / "run";
    std::filesystem::create_directories(services);
    std::filesystem::create_directories(home / "data");
    std::filesystem::create_directories(runtime);
    // The runtime folder is made owner-only, as the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    // --unlock makes the daemon read the password from standard input, so printf feeds it and the
    // login keyring starts unlocked.
    writeService(services, kServiceName,
                 "/usr/bin/env HOME=" + home.string() + " XDG_DATA_HOME=" + (home / "data").string() +
                     " XDG_RUNTIME_DIR=" + runtime.string() + " /bin/sh -c \"printf " + kPassword +
                     " | exec gnome-keyring-daemon --foreground --unlock --components=secrets\"");
    // Failing: a service that ends well without taking its name is taken
    // for one still starting, and its caller would wait for it.
    for (const char* prompter : {"org.gnome.keyring.SystemPrompter", "org.gnome.keyring.PrivatePrompter"}) {
        // Each start appends one line to the prompts file, which promptsAsked counts.
        writeService(
            services, prompter,
            "/bin/sh -c \"echo " + std::string(prompter) + " >> " + state_->prompts.string() + "; exit 1\"");
    }
    const auto configurationFile = state_->folder / "bus.conf";
    writeFile(configurationFile, configuration(services));
    const BusDaemon daemon = startBusDaemon(configurationFile.string());
    // Without a bus, everything after this stays unset: address_ is empty and control is null.
    if (daemon.pid <= 0) {
        return;
    }
    state_->daemon = daemon.pid;
    address_ = daemon.address;
    state_->sharedBus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (state_->sharedBus) {
        g_dbus_connection_set_exit_on_close(state_->sharedBus, FALSE);
    }
    // The control connection goes straight to the private bus's address, whatever the environment
    // variable holds.
    state_->control = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
}

PrivateKeyring::~PrivateKeyring() {
    if (state_->control) {
        g_object_unref(state_->control);
    }
    // The keyring daemon ends when its bus does.
    if (state_->daemon > 0) {
        ::kill(state_->daemon, SIGTERM);
    }
    if (state_->sharedBus) {
        g_object_unref(state_->sharedBus);
    }
    delete state_;
}

int PrivateKeyring::promptsAsked() const {
    std::error_code missing;
    // A missing file means no prompter has started; the error_code overload keeps exists from
    // throwing.
    if (!std::filesystem::exists(state_->prompts, missing)) {
        return 0;
    }
    const std::string said = readFile(state_->prompts);
    // One line is written per prompter start, so two starts give two newlines and a count of 2.
    return static_cast<int>(std::count(said.begin(), said.end(), '\n'));
}

bool PrivateKeyring::lock() {
    if (!state_->control) {
        return false;
    }
    // The null entry ends the list that ^ao turns into an array of object paths; only the login
    // collection is locked.
    const char* collections[] = {kLogin, nullptr};
    GVariant* reply =
        callService(state_->control, kServiceInterface, "Lock", g_variant_new("(^ao)", collections));
    if (!reply) {
        return false;
    }
    // Success means only that the call returned a reply; its contents are not inspected.
    g_variant_unref(reply);
    return true;
}

bool PrivateKeyring::unlock() {
    if (!state_->control) {
        return false;
    }
    // The password travels in a session without encryption, on this
    // object's own connection, as the desktop's login hands it over.
    GVariant* opened = callService(state_->control, kServiceInterface, "OpenSession",
                                   g_variant_new("(sv)", "plain", g_variant_new_string("")));
    if (!opened) {
        return false;
    }
    GVariant* output = nullptr;
    const gchar* session = nullptr;
    // &o borrows the session path from `opened`, so `opened` is released last, after the Close
    // call has used it.
    g_variant_get(opened, "(v&o)", &output, &session);
    // The secret is (session, empty parameters, password bytes, content type); sizeof - 1 leaves
    // out the literal's terminating NUL.
    GVariant* secret = g_variant_new(
        "(o@ay@ays)", session, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, kPassword, sizeof kPassword - 1, 1), "text/plain");
    GVariant* unlocked =
        callService(state_->control, "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
                    "UnlockWithMasterPassword", g_variant_new("(o@(oayays))", kLogin, secret));
    // The session is closed whether or not the unlock call succeeded.
    if (GVariant* closed = g_dbus_connection_call_sync(
            state_->control, kServiceName, session, "org.freedesktop.Secret.Session", "Close", nullptr,
            nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr)) {
        g_variant_unref(closed);
    }
    g_variant_unref(output);
    g_variant_unref(opened);
    if (!unlocked) {
        return false;
    }
    g_variant_unref(unlocked);
    return true;
}

// A function-local static is built once, on the first call; the environment is set on every call,
// but only when the bus started.
PrivateKeyring& privateKeyring() {
    static PrivateKeyring keyring;
    if (!keyring.address().empty()) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", keyring.address().c_str(), 1);
    }
    return keyring;
}

}  // namespace support
