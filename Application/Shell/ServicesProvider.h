#pragma once

#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Application/Editor/TextFile.h"
#include "Platform/AppKit/ServicesEndpoint.h"

namespace scrivloom {

class OutsideRequests;

// Offers the application's services on the session bus and turns each
// request into `outside` handling a pasteboard that
// holds what the request brought: "Text" into the note, "ProcessText" into
// the palette, "File" the first file into the note, "OpenFiles" as files
// opened by a second start, "Activate" the main window to the front.
class ServicesProvider {
public:
    // `outside` is held weakly; `activate` brings the main window to the
    // front (a second start with nothing to open).
    ServicesProvider(OutsideRequests& outside, std::function<void()> activate);
    ~ServicesProvider();

    // Claims the bus name; another instance that holds it, or no bus, is
    // told once on standard error and leaves this one without services.
    platform::ServicesEndpoint::Registration registerOnSessionBus();

    // The start of the one instance per session: claims the bus name as
    // registerOnSessionBus() does, and when another instance already holds
    // it, hands that one `files`, absolute paths as absoluteFilePaths() gives
    // them (or, without files, asks it to come to the front), and answers the
    // exit status for this start, which is a second start. Nothing when this
    // start is the instance (or no bus can be reached, which is told on
    // standard error). Two starts at the same moment cannot both become the
    // instance: only one of them gets the name. An instance that ends before
    // it answers (killed a moment before this start) is no instance: once
    // the bus has let go of its name, this start claims it again and is the
    // instance. Needs a QCoreApplication.
    std::optional<int> registerOrHandOver(const QStringList& files);

private:
    std::unique_ptr<platform::ServicesEndpoint> endpoint_;
};

// Absolute paths of the files named on a command line, each given as a path
// (relative to the current folder) or as a file URL, whose escapes such as
// "%20" are decoded. Every start turns its files into these before opening
// them or handing them over, so a name is understood alike either way.
QStringList absoluteFilePaths(const QStringList& arguments);

// All of standard input as text; nothing, once the reason was said on
// standard error, when it cannot be read, when it is not valid UTF-8 ("standard
// input is not UTF-8 text", a sequence cut off at the end included), or when
// it holds more than `largest` bytes (by default as much as a note holds),
// where reading stops. Nothing is ever replaced, so text that comes back out
// is byte for byte what went in.
std::optional<QString> standardInputText(std::uint64_t largest = kLargestNote);

// The command line of a start that only sends a request to the running
// instance ("--service text|process-text|file [FILE...]"): nothing when
// `argv` does not ask for one; otherwise the request is sent (text from
// standard input, files from the arguments or else from standard input, one
// per line) and the exit status is answered: 0 delivered, 1 not delivered,
// 2 a wrong command line. Input that holds a NUL character is not sent. Makes its own QCoreApplication, so no
// display is needed.
std::optional<int> runServiceRequest(int argc, char** argv);

}  // namespace scrivloom
