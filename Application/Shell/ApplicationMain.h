#pragma once

#include <functional>

namespace scrivloom {

class AppDelegate;
class MainWindow;

// What the process entry does: makes the application and its delegate, runs
// the launch sequence, builds and shows the main window and runs the event
// loop until the application quits; unsaved note changes are written first.
// Answers the process's exit status.
//
// Options: "--screenshot FILE" writes a PNG of the main window once it has
// painted and quits (with status 1 when the file cannot be written); "--report-first-paint" prints
// "first-paint <ns>" (the system's monotonic clock) when the main window first painted, and quits;
// "--stdin" edits the text read from standard input, which quitting prints
// to standard output instead of saving it over the note; "--service KIND"
// only sends a request to the running instance (see runServiceRequest);
// "--help" lists them. Help and a wrong option are answered, and the process
// ended, before the display is reached, so they work without one.
// Files named on the command line are opened in the note; when an instance
// already runs in this session, they are handed to it and this start ends.
//
// `didLaunch`, when given, runs once the window is shown (tests drive the
// running application from there).
int applicationMain(int argc, char** argv,
                    const std::function<void(AppDelegate&, MainWindow&)>& didLaunch = {});

// The process entry: runs applicationMain and ends the process with the
// status it answers, without taking its static objects apart (see
// platform::endProcess).
[[noreturn]] void runApplicationProcess(int argc, char** argv,
                                        const std::function<void(AppDelegate&, MainWindow&)>& didLaunch = {});

}  // namespace scrivloom
