#include "ZedEzedid/Internals/Util/ZEDETypes.h"

namespace zedezedid {

std::string ZEDEJsonText(const ZEDEJson& json, bool prettyPrint) {
    return json.dump(prettyPrint ? 2 : -1, ' ', false, ZEDEJson::error_handler_t::replace);
}

}  // namespace zedezedid
