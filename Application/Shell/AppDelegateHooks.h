#pragma once

#include <QStringList>
#include <functional>
#include <memory>

#include "ZedEzedid/Internals/DelegateForwarder/ZEDEDelegateHooks.h"

namespace scrivloom {

// The application delegate's callbacks that telemetry services may watch,
// as a table of named hooks. The shell makes it once, before launch, and
// gives it to the telemetry client's delegate forwarder; from then on it
// runs these callbacks through the table, so that an entry the forwarder
// replaced sees every call.
class AppDelegateHooks {
public:
    static constexpr char kOpenFiles[] = "application:openFiles:";
    static constexpr char kWillTerminate[] = "applicationWillTerminate:";

    // `openFiles` and `willTerminate` are the delegate's own callbacks.
    AppDelegateHooks(std::function<void(const QStringList&)> openFiles, std::function<void()> willTerminate);

    void openFiles(const QStringList& files) const;
    void willTerminate() const;

    const std::shared_ptr<zedezedid::ZEDEDelegateHooks>& table() const { return table_; }

private:
    // Shared: the forwarder holds it weakly, and its replaced entries for
    // as long as the table lives.
    std::shared_ptr<zedezedid::ZEDEDelegateHooks> table_;
};

}  // namespace scrivloom
