#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/CommandRunner.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/Application/Shell/ShellTestDoubles.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/RecordingWorkspace.h"

namespace shelltest {

// A delegate whose front editor is a plain editor in an offscreen window,
// with the pasteboard, alerts and sounds recorded, and the settings the
// result routine reads cleared.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        support::resetCommandState();
        for (const char* key : {"defaultAction", "disableSoundEffects"}) {
            platform::UserDefaults::standard().removeObject(key);
        }
        delegate = std::make_unique<scrivloom::AppDelegate>();
        delegate->frontWindow().setEditorLookup(
            [this]() -> scrivloom::NotePane* { return hasEditor ? &editor : nullptr; });
    }
    void TearDown() override {
        delegate.reset();
        support::resetCommandState();
    }

    // Runs `command` through the delegate's runner with `kind` for `request`.
    std::shared_ptr<ScriptedCommand> run(
        std::optional<QString> output, bool success,
        scrivloom::CompletionKind kind = scrivloom::CompletionKind::SuccessOnly,
        const scrivloom::RunRequest& request = {}) {
        auto command = std::make_shared<ScriptedCommand>();
        command->output = std::move(output);
        command->success = success;
        delegate->runner().runCommand(command, kind, request);
        return command;
    }

    RecordingPlatform platform;
    PlainNoteEditor editor;
    bool hasEditor = true;
    std::unique_ptr<scrivloom::AppDelegate> delegate;
};

// The shell fixture with the workspace recording what it is asked to open,
// so that no run starts a real browser.
class RecordingWorkspaceFixture : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        platform::Workspace::setShared(&workspace);
    }
    void TearDown() override {
        platform::Workspace::setShared(nullptr);
        ShellFixture::TearDown();
    }

    support::RecordingWorkspace workspace;
};

}  // namespace shelltest
