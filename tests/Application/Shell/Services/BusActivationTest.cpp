/*
 * Checks the installed bus activation file, then uses a private session bus to show that a request
 * from the built program, with no instance running, gets the bus to start one that answers it and
 * any later request. `ActivatingBus` writes a bus configuration and starts a daemon with it. It
 * can ask the daemon which process owns our name, and on destruction it ends that owner and then
 * the daemon. `activationFileForTheBuiltProgram` rewrites the installed activation file so that
 * the daemon starts the freshly built program instead.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include "Platform/Foundation/Process.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempDir.h"

namespace {

constexpr const char kBusName[] = "org.scrivloom.Scrivloom";

// A session bus that knows only the services in `serviceFolder`, ended with
// the object, together with whatever it started.
class ActivatingBus {
public:
    ActivatingBus(const std::filesystem::path& folder, const std::filesystem::path& serviceFolder) {
        const auto configuration = folder / "bus.conf";
        // The desktop's own session configuration, with one more folder of
        // activatable services.
        support::writeFile(
            configuration,
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <include>/usr/share/dbus-1/session.conf</include>\n"
            "  <servicedir>" +
                serviceFolder.string() +
                "</servicedir>\n"
                "</busconfig>\n");
        daemon_ = support::startBusDaemon(configuration.string()).pid;
    }
    ~ActivatingBus() {
        // The owner is looked up and killed before the daemon is stopped, because `ownerOfName`
        // needs the daemon to answer.
        if (const pid_t owner = ownerOfName(); owner > 0) {
            ::kill(owner, SIGKILL);
        }
        if (daemon_ > 0) {
            ::kill(daemon_, SIGTERM);
        }
    }

    bool running() const { return daemon_ > 0; }

    // The process that owns our bus name, or 0 when nobody does.
    pid_t ownerOfName() const {
        platform::ProcessOptions quiet;
        quiet.captureErrors = true;
        const auto answer = platform::runProcess(
            "/usr/bin/dbus-send",
            {"--session", "--print-reply=literal", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.GetConnectionUnixProcessID", std::string("string:") + kBusName},
            "", quiet);
        if (!answer || answer->status != 0) {
            return 0;
        }
        std::istringstream words(answer->output);
        std::string type;
        long pid = 0;
        // The literal reply is read as a type word and then a number; for example, "uint32 4242"
        // gives 4242, and any other first word gives 0.
        words >> type >> pid;
        return type == "uint32" ? static_cast<pid_t>(pid) : 0;
    }

private:
    pid_t daemon_ = 0;
};

// The activation file as installed, with its program replaced by the one just
// built, run offscreen in folders of the test's own.
std::string activationFileForTheBuiltProgram(const std::filesystem::path& home) {
    std::string file = support::readFile(SCRIVLOOM_BUS_SERVICE_FILE);
    // Only the value of the `Exec=` line is replaced, arguments included, and the newline at `end`
    // is kept by `substr(end)`. If the file has no `Exec=` line, or that line has no newline after
    // it, the result is empty.
    const auto exec = file.find("\nExec=");
    const auto end = file.find('\n', exec + 1);
    if (exec == std::string::npos || end == std::string::npos) {
        return {};
    }
    std::string environment = "/usr/bin/env QT_QPA_PLATFORM=offscreen HOME=" + home.string();
    // Each variable points at a folder named after itself under `home`, for example
    // `home/XDG_DATA_HOME`, so the started instance keeps its files inside the test's folder.
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        environment += std::string(" ") + variable + "=" + (home / variable).string();
    }
    return file.substr(0, exec) + "\nExec=" + environment + " " + SCRIVLOOM_PROGRAM + file.substr(end);
}

TEST(BusActivation, TheInstalledFileNamesOurBusNameAndTheInstalledProgram) {
    const std::string file = support::readFile(SCRIVLOOM_BUS_SERVICE_FILE);
    EXPECT_TRUE(file.starts_with("[D-BUS Service]\n")) << file;
    EXPECT_NE(file.find(std::string("\nName=") + kBusName + "\n"), std::string::npos) << file;
    // The installed `Exec=` line must end with `/bin/scrivloom`, because the newline directly
    // follows it.
    EXPECT_NE(file.find("/bin/scrivloom\n"), std::string::npos) << file;
}

TEST(BusActivation, ARequestWithNoInstanceRunningStartsOneThatServesIt) {
    support::TempDir folder;
    const auto services = folder / "services";
    const auto home = folder / "home";
    std::filesystem::create_directories(services);
    std::filesystem::create_directories(home);
    const std::string activation = activationFileForTheBuiltProgram(home);
    ASSERT_FALSE(activation.empty());
    support::writeFile(services / (std::string(kBusName) + ".service"), activation);

    ActivatingBus bus(folder.path(), services);
    ASSERT_TRUE(bus.running()) << "no dbus-daemon could be started";
    // No owner before the request means any owner found afterwards was started by activation.
    ASSERT_EQ(bus.ownerOfName(), 0);

    platform::ProcessOptions options;
    options.timeout = std::chrono::seconds(60);
    const auto sent =
        platform::runProcess(SCRIVLOOM_PROGRAM, {"--service", "text"}, "started by the bus", options);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->end, platform::ProcessEnd::Exited);
    EXPECT_EQ(sent->status, 0);

    const pid_t owner = bus.ownerOfName();
    ASSERT_GT(owner, 0);
    // Comparing the owner's executable with the built program shows that the bus ran this build
    // and not an installed copy.
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(owner) + "/exe"),
              std::filesystem::canonical(SCRIVLOOM_PROGRAM));

    // A second request goes to the instance already started.
    const auto again = platform::runProcess(SCRIVLOOM_PROGRAM, {"--service", "text"}, "once more", options);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->status, 0);
    // An unchanged owner means the second request started no new instance.
    EXPECT_EQ(bus.ownerOfName(), owner);
}

}  // namespace
