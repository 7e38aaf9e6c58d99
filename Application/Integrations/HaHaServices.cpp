/*
 * Finds other programs' service declaration files and keeps the parsed services for lookup.
 * startGathering starts, once, a background read of each folder's "*.desktop" files, in folder
 * order and by file name. The list found goes back on the main queue to setServices, and
 * serviceNamed and serviceTitled search it.
 */
#include "Application/Integrations/HaHaServices.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSet>
#include <QStandardPaths>
#include <memory>

#include "Platform/Foundation/Dispatch.h"

namespace scrivloom {

namespace {

// What is wrong with a declaration file of another program: a warning for
// whoever wrote it, among the services' diagnostics.
Q_LOGGING_CATEGORY(lcServiceDeclarations, "scrivloom.services", QtWarningMsg)

}  // namespace

HaHaServices& HaHaServices::shared() {
    // Made on first use and never deleted.
    static auto* const services = new HaHaServices;
    return *services;
}

QStringList HaHaServices::declarationFolders() {
    QStringList folders;
    // Qt lists the user's own data location first, so its declarations win over shared ones with
    // the same file name.
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        folders.push_back(QDir(data).filePath(QStringLiteral("scrivloom/services")));
    }
    return folders;
}

std::vector<HaHaServices::Service> HaHaServices::readDeclarations(
    const QStringList& folders, const std::function<void(const QString&)>& report) {
    std::vector<Service> found;
    QSet<QString> seenNames;
    for (const QString& folder : folders) {
        const QDir directory(folder);
        const QStringList names =
            directory.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& name : names) {
            // A file name seen in an earlier folder hides this file: with a.desktop in both
            // folders, only the first folder's copy is read, and the second is skipped silently.
            if (seenNames.contains(name)) {
                continue;
            }
            seenNames.insert(name);
            const QString path = directory.filePath(name);
            QFile file(path);
            DeclarationReading reading;
            // A declaration is a few lines; anything much larger is not one.
            constexpr qint64 kLargestDeclaration = 64 * 1024;
            if (!file.open(QIODevice::ReadOnly)) {
                reading.problem = file.errorString();
            } else if (file.size() > kLargestDeclaration) {
                reading.problem = QStringLiteral("it is larger than a declaration can be");
            } else {
                reading = readServiceDeclaration(file.readAll());
            }
            if (!reading.problem.isEmpty() && report) {
                report(
                    QStringLiteral("Scrivloom: skipped the service file %1: %2").arg(path, reading.problem));
            }
            if (reading.declaration) {
                found.push_back(std::move(*reading.declaration));
            }
        }
    }
    return found;
}

void HaHaServices::startGathering() {
    startGathering(declarationFolders());
}

void HaHaServices::startGathering(const QStringList& folders, std::function<void()> didFinish) {
    // Gathering runs at most once; later calls, with any folders or didFinish, do nothing.
    if (started_) {
        return;
    }
    started_ = true;
    std::weak_ptr<bool> alive = alive_;
    platform::Dispatch::global().async([this, alive, folders, didFinish = std::move(didFinish)]() mutable {
        auto found = std::make_shared<std::vector<Service>>(readDeclarations(
            folders, [](const QString& message) { qCWarning(lcServiceDeclarations).noquote() << message; }));
        platform::Dispatch::main().async([this, alive, found, didFinish = std::move(didFinish)] {
            // alive expires once alive_ lets go of its flag. After that, neither the services nor
            // didFinish are touched.
            if (alive.expired()) {
                return;
            }
            setServices(std::move(*found));
            if (didFinish) {
                didFinish();
            }
        });
    });
}

const HaHaServices::Service* HaHaServices::serviceNamed(const QString& serviceName) const {
    for (const Service& service : services_) {
        // The first service whose title gives the asked name wins.
        if (serviceNameOfTitle(service.title) == serviceName) {
            return &service;
        }
    }
    return nullptr;
}

const HaHaServices::Service* HaHaServices::serviceTitled(const QString& title) const {
    for (const Service& service : services_) {
        if (service.title == title) {
            return &service;
        }
    }
    // An exact title comes first. Otherwise the title's service name is looked up, so two titles
    // with the same name find the same service.
    return serviceNamed(serviceNameOfTitle(title));
}

}  // namespace scrivloom
