/*
 * Turns a batch of logs into the {"logs":[...]} request body and checks the batch before it is
 * sent. The compact body is streamed through ZEDEJsonWriter, and the indented one is built as a
 * ZEDEJson tree and then formatted. Null log pointers are skipped when serializing but make
 * isValid fail.
 */
#include "ZedEzedid/Internals/Model/ZEDELogContainer.h"

#include "ZedEzedid/Internals/Util/ZEDEJsonWriter.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"

namespace zedezedid {

// In both branches null entries are skipped, so the array can hold fewer objects than logs.size().
std::optional<std::string> ZEDELogContainer::serializeLogWithPrettyPrinting(bool prettyPrint) const {
    if (!prettyPrint) {
        ZEDEJsonWriter writer;
        // A guess that leaves most bodies a single allocation.
        writer.reserve(64 + logs.size() * 512);
        writer.beginObject();
        writer.key("logs");
        writer.beginArray();
        for (const auto& log : logs) {
            if (log) {
                writer.writeObject(*log);
            }
        }
        writer.endArray();
        writer.endObject();
        return writer.take();
    }
    ZEDEJson list = ZEDEJson::array();
    for (const auto& log : logs) {
        if (log) {
            list.push_back(log->serializeToDictionary());
        }
    }
    ZEDEJson body = ZEDEJson::object();
    body["logs"] = std::move(list);
    return ZEDEJsonText(body, true);
}

bool ZEDELogContainer::isValid() const {
    if (logs.empty()) {
        ZEDELogVerbose(kZEDELogTag,
                       [] { return std::string("ZEDELogContainer: there are no logs in container."); });
        return false;
    }
    for (const auto& log : logs) {
        // A null entry fails the batch the same way an invalid log does.
        if (!log || !log->isValid()) {
            return false;
        }
    }
    return true;
}

}  // namespace zedezedid
