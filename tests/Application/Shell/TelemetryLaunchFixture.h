#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <cstdlib>
#include <memory>

#include "Application/Shell/TelemetryStart.h"
#include "Platform/AppKit/Bundle.h"
#include "Platform/AppKit/SoundPlayer.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Keychain.h"
#include "Platform/Foundation/Paths.h"
#include "ZedEzedid/Internals/Context/Session/ZEDESessionContext.h"
#include "ZedEzedid/ZEDEZedEzedid.h"
#include "tests/Application/Shell/RunningApplication.h"

namespace shelltest {

// The application's own start, offscreen, with the keychain in a file of the
// test's configuration folder and no sound.
class TelemetryLaunchFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // No Secret Service: the keychain is the file backend in the test's
        // own configuration folder.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/scrivloom-test-bus", 1);
        platform::Keychain::setStandard(nullptr);
        platform::Bundle::setResourceDirectory(QStringLiteral(SCRIVLOOM_RESOURCES_DIR));
        platform::SoundPlayer::setCurrent(std::make_shared<SilentSounds>());
    }

    // Lets the application run until telemetry started, which it does once
    // the keychain answered on another thread.
    static bool waitForTelemetry() {
        return platform::MainLoop::runUntil([] { return zedezedid::ZEDEZedEzedid::isConfigured(); });
    }

    // Lets the application run until analytics began its first session,
    // which waits for the main window to become active.
    static bool waitForSession() {
        QElapsedTimer waited;
        waited.start();
        while (!zedezedid::ZEDESessionContext::sharedInstance()->sessionId() && waited.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return zedezedid::ZEDESessionContext::sharedInstance()->sessionId().has_value();
    }

    static void storeSecret() {
        ASSERT_EQ(platform::Keychain::standard()->add(platform::FileManager::applicationIdentifier(),
                                                      scrivloom::kTelemetryAppSecretAccount,
                                                      "5e1f0c3a-6b7d-4e2f-9a8b-1c2d3e4f5a6b"),
                  platform::KeychainStatus::Success);
    }
};

}  // namespace shelltest
