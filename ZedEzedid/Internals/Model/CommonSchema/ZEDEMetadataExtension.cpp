/*
 * Takes a locked copy of the tree and writes it as JSON, or as null JSON when no tree is set.
 */
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDEMetadataExtension.h"

namespace zedezedid {

ZEDEJson ZEDEMetadataExtension::serializeToDictionary() const {
    const auto metadata = tree();
    return metadata ? ZEDEJson(*metadata) : ZEDEJson();
}

}  // namespace zedezedid
