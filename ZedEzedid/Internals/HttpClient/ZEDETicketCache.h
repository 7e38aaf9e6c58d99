#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Util/ZEDETypes.h"

namespace zedezedid {

// Authentication tickets of the event endpoint, by ticket key, for the life
// of the process. Safe from any thread.
class ZEDETicketCache {
public:
    static ZEDETicketCache& sharedInstance();

    std::optional<std::string> ticketFor(const std::string& key);
    // Storing nothing removes the key.
    void setTicket(const std::optional<std::string>& ticket, const std::string& key);
    void clearCache();

private:
    std::mutex mutex_;
    ZEDEStringDictionary tickets_;
};

}  // namespace zedezedid
