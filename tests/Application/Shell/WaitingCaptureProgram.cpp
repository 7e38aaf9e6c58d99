#include "tests/Application/Shell/WaitingCaptureProgram.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "Application/Integrations/ScreenCapture.h"
#include "Application/Integrations/ZScreenCapture.h"
#include "Application/Shell/ScreenTextCapture.h"
#include "Platform/Foundation/Dispatch.h"

namespace shelltest {

WaitingCaptureProgram::WaitingCaptureProgram(scrivloom::ScreenTextCapture& capture)
    : capture_(capture), savedPath_(qgetenv("PATH")) {
    const std::filesystem::path fifo = folder_ / "release";
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    release_ = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(release_, 0);
    // maim is the first program the capture looks for.
    const std::filesystem::path program = folder_ / "maim";
    support::writeFile(program, "#!/bin/sh\nread -r line < '" + fifo.string() + "'\nexit 1\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    qputenv("PATH", QByteArray::fromStdString(folder_.path().string()) + ':' + savedPath_);
    capture_.setAccess({[] { return scrivloom::ScreenCapture::installedProgram().has_value(); }, nullptr,
                        [] { return std::make_shared<scrivloom::ZScreenCapture>(); }});
}

WaitingCaptureProgram::~WaitingCaptureProgram() {
    // A program yet to open the FIFO finds none, and one reading it sees
    // the end once no writer is left; either way it exits.
    std::filesystem::remove(folder_ / "release");
    if (release_ >= 0) {
        ::close(release_);
    }
    qputenv("PATH", savedPath_);
}

bool WaitingCaptureProgram::endCapture() {
    EXPECT_EQ(::write(release_, "\n", 1), 1);
    return platform::MainLoop::runUntil([this] { return !capture_.isCapturingScreen(); }, 30.0);
}

}  // namespace shelltest
