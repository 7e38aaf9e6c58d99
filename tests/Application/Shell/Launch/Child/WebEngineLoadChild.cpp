// Loads the web engine into an application that is already running, as the
// application does when it first needs a page, on the platform that
// QT_QPA_PLATFORM names. Prints "loaded" when the engine could be loaded and
// "not loaded" otherwise, and ends with 0 or 1 to match.
// Usage: web_engine_load_child

#include <QApplication>
#include <iostream>

#include "Platform/WebKit/WebEngine.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const bool loaded = platform::webEngine() != nullptr;
    std::cout << (loaded ? "loaded" : "not loaded") << std::endl;
    return loaded ? 0 : 1;
}
