#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "ZedEzedid/Internals/Util/ZEDECoding.h"

namespace zedezedid {

using ZEDEArchiveClassFactory = std::function<std::shared_ptr<ZEDECoding>()>;

// The classes an archive may name. Reading builds only classes found here, so
// a tampered archive cannot make arbitrary objects. The core's own model
// classes are registered on first use; other libraries add theirs. Old class
// names (from earlier releases) map to current classes through the migration
// table. Every operation takes the registry's lock, so any thread may use it.
class ZEDEArchiveClassRegistry {
public:
    static void registerClass(const std::string& className, ZEDEArchiveClassFactory factory);
    template <typename T>
    static void registerClass() {
        registerClass(T::kClassName, [] { return std::make_shared<T>(); });
    }
    // Adds old name -> current class name entries; a name already present
    // takes the later class.
    static void addMigrationClasses(const std::map<std::string, std::string>& oldToCurrent);
    // A new, empty object of the class `name` stands for (after migration), or
    // null when no such class is registered.
    static std::shared_ptr<ZEDECoding> make(const std::string& name);
    static bool isRegistered(std::string_view className);
};

// The core's model classes by name; defined beside the models.
std::map<std::string, ZEDEArchiveClassFactory> ZEDECoreArchiveClasses();

template <typename T>
std::pair<const std::string, ZEDEArchiveClassFactory> ZEDEArchiveClassEntry() {
    return {T::kClassName, [] { return std::make_shared<T>(); }};
}

}  // namespace zedezedid
