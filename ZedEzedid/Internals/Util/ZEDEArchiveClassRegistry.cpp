/*
 * Keeps one process-wide table of class factories and one of old-to-current class names behind a
 * single mutex; the table is seeded with the core classes on first use. make resolves a name
 * through the migration table, copies the matching factory under the lock, and calls it only after
 * the lock is released.
 */
#include "ZedEzedid/Internals/Util/ZEDEArchiveClassRegistry.h"

#include <mutex>

namespace zedezedid {
namespace {

struct Registry {
    std::mutex mutex;
    // Looked up by any text, so that checking a class name makes no string.
    std::map<std::string, ZEDEArchiveClassFactory, std::less<>> classes;
    std::map<std::string, std::string> migrations;
};

Registry& registry() {
    // Function-local static initialisation runs once even with concurrent callers; the registry is
    // never freed, so it stays valid through program exit.
    static auto* instance = [] {
        const auto core = ZEDECoreArchiveClasses();
        return new Registry{.mutex = {}, .classes = {core.begin(), core.end()}, .migrations = {}};
    }();
    return *instance;
}

}  // namespace

void ZEDEArchiveClassRegistry::registerClass(const std::string& className, ZEDEArchiveClassFactory factory) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // A second registration under the same name replaces the earlier factory.
    r.classes[className] = std::move(factory);
}

void ZEDEArchiveClassRegistry::addMigrationClasses(const std::map<std::string, std::string>& oldToCurrent) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (const auto& [oldName, current] : oldToCurrent) {
        r.migrations[oldName] = current;
    }
}

std::shared_ptr<ZEDECoding> ZEDEArchiveClassRegistry::make(const std::string& name) {
    auto& r = registry();
    ZEDEArchiveClassFactory factory;
    {
        std::lock_guard lock(r.mutex);
        const auto migrated = r.migrations.find(name);
        // Migration is applied once, not chained: with "A" mapped to "B" and "B" mapped to "C",
        // make("A") looks up "B".
        const auto found = r.classes.find(migrated == r.migrations.end() ? name : migrated->second);
        if (found == r.classes.end()) {
            return nullptr;
        }
        factory = found->second;
    }
    // The factory is called without the lock, so a factory that itself uses the registry does not
    // block on the mutex.
    return factory();
}

bool ZEDEArchiveClassRegistry::isRegistered(std::string_view className) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Only current class names are checked; an old name listed only in the migration table answers
    // false even though make can build it.
    return r.classes.contains(className);
}

}  // namespace zedezedid
