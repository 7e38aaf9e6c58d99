#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "Application/Integrations/ServiceDeclaration.h"

namespace scrivloom {

// The text filters that other programs offer (see ServiceDeclaration), for
// the palette to list beside the built-in commands and for Run Third Party
// Service to run. Gathered once per launch, in memory only.
class HaHaServices {
public:
    using Service = ServiceDeclaration;

    HaHaServices() = default;
    HaHaServices(const HaHaServices&) = delete;
    HaHaServices& operator=(const HaHaServices&) = delete;

    // The one instance of the application, made on first use and kept for
    // the process.
    static HaHaServices& shared();

    // Every "scrivloom/services" folder of the XDG data folders, the user's
    // own ($XDG_DATA_HOME) first, then those of $XDG_DATA_DIRS in order.
    static QStringList declarationFolders();

    // The filters declared in `folders`: in each folder the "*.desktop" files
    // by name, folder after folder; a file name already seen in an earlier
    // folder is hidden by it (the user's own declaration overrides the
    // system's). A file that is not a declaration is skipped and told once
    // through `report` ("Scrivloom: skipped the service file PATH: WHY").
    static std::vector<Service> readDeclarations(const QStringList& folders,
                                                 const std::function<void(const QString&)>& report);

    // Reads the declarations of declarationFolders() (or of `folders`) on a
    // global queue and hands the whole list to the main queue, where it
    // becomes services() and `didFinish` (when set) runs. Only the first
    // call on an object gathers; later calls do nothing. A gathering whose
    // object is gone by then hands nothing over. Main thread.
    void startGathering();
    void startGathering(const QStringList& folders, std::function<void()> didFinish = {});

    // The filters found, in the order found; empty until gathering finished
    // (the list is never read while it is being filled). Main thread.
    const std::vector<Service>& services() const { return services_; }

    // The first filter whose run name (serviceNameOfTitle) is `serviceName`,
    // or null. Main thread.
    const Service* serviceNamed(const QString& serviceName) const;

    // The first filter listed exactly as `title`, or else serviceNamed() of
    // the title's run name, or null: filters whose titles differ only in
    // their last parenthesis share a run name, and the palette's pick must
    // still run the one picked. Main thread.
    const Service* serviceTitled(const QString& title) const;

    // Replaces the list (tests, and a gathering's hand-over). Main thread.
    void setServices(std::vector<Service> services) { services_ = std::move(services); }

private:
    std::vector<Service> services_;
    bool started_ = false;
    // Expires with the object, so that a late hand-over finds it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace scrivloom
