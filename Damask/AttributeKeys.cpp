/*
 * Each name is a function-local static built on the first call and then returned by reference, so
 * a caller may keep that reference.
 */
#include "Damask/AttributeKeys.h"

namespace damask {

const platform::AttributeName& transformationsAttribute() {
    static const platform::AttributeName name = QStringLiteral("DamaskTransformations");
    return name;
}

const platform::AttributeName& removedKernAttribute() {
    static const platform::AttributeName name =
        QStringLiteral("com.peltrane.damask.removedKernAttributeRemoved");
    return name;
}

}  // namespace damask
