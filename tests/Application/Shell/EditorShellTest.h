#pragma once

#include <gtest/gtest.h>

#include "Platform/Foundation/UserDefaults.h"
#include "tests/Application/Editor/EditorFixture.h"
#include "tests/Application/Shell/ShellTestDoubles.h"
#include "tests/support/CommandRunner.h"

namespace shelltest {

// The real editor pane on a note of its own (see editor_test::EditorTest),
// for the delegate's runs and requests to work on, with the pasteboard,
// alerts and sounds recorded, and the history and the settings the result
// routine reads cleared.
class EditorShellTest : public editor_test::EditorTest {
protected:
    void SetUp() override {
        support::resetCommandState();
        for (const char* key : {"defaultAction", "disableSoundEffects"}) {
            platform::UserDefaults::standard().removeObject(key);
        }
    }
    void TearDown() override { support::resetCommandState(); }

    RecordingPlatform platform;
};

}  // namespace shelltest
