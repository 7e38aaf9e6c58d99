#pragma once

#include <string>

#include "tests/support/ChildProcess.h"

namespace support {

// A virtual X server (Xvfb) of the test's own on a free display number,
// stopped when the object goes. `display()` is empty when Xvfb is not
// installed or did not start.
class PrivateXServer {
public:
    // One screen of `geometry` ("<width>x<height>x<depth>").
    explicit PrivateXServer(const std::string& geometry = "640x480x24");
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // ":<number>", or "" when there is no server.
    const std::string& display() const { return display_; }
    // Kills the server now, as a display goes away under the programs that
    // use it (a crash, a session that ends); `display()` stays as it was.
    void kill();

private:
    ChildProcess server_;
    std::string display_;
};

}  // namespace support
