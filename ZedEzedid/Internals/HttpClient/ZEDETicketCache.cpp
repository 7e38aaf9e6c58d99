/*
 * Keeps one process-wide map of tickets behind a mutex. Lookup, store, removal and clear each hold
 * the lock for their whole step, so a caller sees a ticket either fully set or absent.
 */
#include "ZedEzedid/Internals/HttpClient/ZEDETicketCache.h"

namespace zedezedid {

ZEDETicketCache& ZEDETicketCache::sharedInstance() {
    static ZEDETicketCache cache;
    return cache;
}

std::optional<std::string> ZEDETicketCache::ticketFor(const std::string& key) {
    std::lock_guard lock(mutex_);
    const auto found = tickets_.find(key);
    // The ticket is copied out while the lock is held.
    return found == tickets_.end() ? std::nullopt : std::optional<std::string>(found->second);
}

void ZEDETicketCache::setTicket(const std::optional<std::string>& ticket, const std::string& key) {
    std::lock_guard lock(mutex_);
    if (ticket) {
        tickets_[key] = *ticket;
    } else {
        tickets_.erase(key);
    }
}

void ZEDETicketCache::clearCache() {
    std::lock_guard lock(mutex_);
    tickets_.clear();
}

}  // namespace zedezedid
