/*
 * Fills a named hook table with the delegate's two callbacks and gives it to the telemetry
 * forwarder. openFiles and willTerminate then call through the table by name rather than directly,
 * so whatever entry the forwarder put in place runs.
 */
#include "Application/Shell/AppDelegateHooks.h"

#include "ZedEzedid/Internals/DelegateForwarder/ZEDEAppDelegateForwarder.h"

namespace scrivloom {

AppDelegateHooks::AppDelegateHooks(std::function<void(const QStringList&)> openFiles,
                                   std::function<void()> willTerminate)
    : table_(std::make_shared<zedezedid::ZEDEDelegateHooks>("AppDelegate")) {
    table_->set(kOpenFiles,
                [openFiles = std::move(openFiles)](const zedezedid::ZEDEDelegateArguments& arguments) {
                    // openFiles below passes the list as the only argument, so argument 0 is cast
                    // back to a QStringList.
                    openFiles(std::any_cast<QStringList>(arguments.at(0)));
                    return std::any();
                });
    table_->set(kWillTerminate,
                [willTerminate = std::move(willTerminate)](const zedezedid::ZEDEDelegateArguments&) {
                    willTerminate();
                    return std::any();
                });
    // The forwarder gets the table only after both entries are set.
    zedezedid::ZEDEAppDelegateForwarder::sharedInstance()->setDelegate(table_);
}

void AppDelegateHooks::openFiles(const QStringList& files) const {
    table_->call(kOpenFiles, {files});
}

void AppDelegateHooks::willTerminate() const {
    table_->call(kWillTerminate);
}

}  // namespace scrivloom
