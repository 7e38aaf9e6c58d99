#pragma once

#include <filesystem>

#include "Platform/Foundation/UserDefaults.h"

namespace zedetest {

// Starts the application's settings from an empty file (the test program's
// isolated settings folder) and leaves it empty again afterwards.
class FreshSettings {
public:
    FreshSettings() { wipe(); }
    ~FreshSettings() { wipe(); }
    FreshSettings(const FreshSettings&) = delete;
    FreshSettings& operator=(const FreshSettings&) = delete;

    // Plays a new launch: the next standard() reads the file again.
    static void relaunch() { platform::UserDefaults::resetStandard(); }
    static platform::UserDefaults& standard() { return platform::UserDefaults::standard(); }

private:
    static void wipe() {
        std::filesystem::remove(platform::UserDefaults::standard().file());
        platform::UserDefaults::resetStandard();
    }
};

}  // namespace zedetest
