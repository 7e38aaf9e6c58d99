/*
 * Ingestion double for channel tests. Each container a unit sends is kept with its completion
 * handler and nothing goes out, so the batch stays pending until answer calls that handler. ready
 * and endpoint let a test change what the unit sees before it sends.
 */
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ZedEzedid/Internals/Ingestion/ZEDEIngestionProtocol.h"
#include "ZedEzedid/Internals/Model/ZEDELogContainer.h"

namespace zedetest {

// An ingestion that keeps every container handed to it and answers only when
// the test says so, from the test's thread (as the HTTP client answers from
// its own).
class RecordingIngestion : public zedezedid::ZEDEIngestionProtocol {
public:
    struct Sent {
        std::shared_ptr<zedezedid::ZEDELogContainer> container;
        zedezedid::ZEDESendAsyncCompletionHandler completion;
    };

    bool isReadyToSend() override { return ready; }
    bool hasEndpoint() override { return endpoint; }
    void sendAsync(const std::shared_ptr<zedezedid::ZEDELogContainer>& container,
                   zedezedid::ZEDESendAsyncCompletionHandler completionHandler) override {
        std::lock_guard lock(mutex_);
        // The handler is stored, not called, so the sender keeps waiting on this batch.
        sent_.push_back({container, std::move(completionHandler)});
    }
    void setEnabled(bool isEnabled, bool deleteData) override {
        std::lock_guard lock(mutex_);
        enabledCalls_.emplace_back(isEnabled, deleteData);
    }

    std::vector<Sent> sent() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    std::vector<std::size_t> batchSizes() const {
        std::vector<std::size_t> sizes;
        for (const auto& sent : sent()) {
            sizes.push_back(sent.container->logs.size());
        }
        return sizes;
    }
    std::vector<std::pair<bool, bool>> enabledCalls() const {
        std::lock_guard lock(mutex_);
        return enabledCalls_;
    }
    // Answers the `index`th container sent with an HTTP status.
    void answer(std::size_t index, long statusCode) const {
        // Copied out so the handler runs without the mutex held and may send again or read sent()
        // without blocking; an index past the end throws.
        const Sent sent = this->sent().at(index);
        // Hands back the container's own batch id with only a status, and no body or error.
        sent.completion(sent.container->batchId,
                        zedezedid::ZEDEHttpResponse{"https://in.test/logs", statusCode, {}}, std::nullopt,
                        std::nullopt);
    }

    std::atomic<bool> ready{true};
    std::atomic<bool> endpoint{true};

private:
    mutable std::mutex mutex_;
    std::vector<Sent> sent_;
    std::vector<std::pair<bool, bool>> enabledCalls_;
};

}  // namespace zedetest
