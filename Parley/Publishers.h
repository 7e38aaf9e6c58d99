#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "Parley/Error.h"
#include "Parley/Result.h"

// A minimal publisher-subscriber kit for the publisher forms of the client: a
// one-shot Future and a PassthroughSubject behind one Publisher interface. The
// platform has no such library; this holds only what the client needs (no
// operators, no back-pressure, no schedulers). Handlers run on the thread that
// publishes.
namespace parley {

// How a publisher ended: finished, or failed with an error.
struct PublisherCompletion {
    std::optional<Error> failure;
};

// Ends a subscription when cancelled or destroyed; later values are not delivered.
class Subscription {
public:
    virtual ~Subscription() = default;
    virtual void cancel() = 0;
};

template <class Output>
class Publisher {
public:
    using ValueHandler = std::function<void(const Output&)>;
    using CompletionHandler = std::function<void(const PublisherCompletion&)>;

    virtual ~Publisher() = default;
    // Keep the subscription for as long as values are wanted.
    virtual std::shared_ptr<Subscription> subscribe(ValueHandler onValue, CompletionHandler onCompletion) = 0;
};

template <class Output>
using AnyPublisher = std::shared_ptr<Publisher<Output>>;

namespace detail {

// The subscribers of one publisher and, once it has ended, how it ended (with the
// one value a Future replays to subscribers that come after the end).
template <class Output>
class SubscriberHub : public std::enable_shared_from_this<SubscriberHub<Output>> {
public:
    using ValueHandler = typename Publisher<Output>::ValueHandler;
    using CompletionHandler = typename Publisher<Output>::CompletionHandler;

    std::shared_ptr<Subscription> add(ValueHandler onValue, CompletionHandler onCompletion,
                                      std::shared_ptr<const void> keepAlive) {
        std::unique_lock lock(mutex_);
        if (completion_) {
            const auto replay = replay_;
            const auto completion = *completion_;
            lock.unlock();
            if (replay && onValue) {
                onValue(*replay);
            }
            if (onCompletion) {
                onCompletion(completion);
            }
            return std::make_shared<Entry>(std::weak_ptr<SubscriberHub>(), 0, nullptr);
        }
        const std::uint64_t id = nextId_++;
        subscribers_.emplace(id, Handlers{std::move(onValue), std::move(onCompletion)});
        return std::make_shared<Entry>(this->weak_from_this(), id, std::move(keepAlive));
    }

    void send(const Output& value) {
        for (const auto& handlers : snapshot()) {
            if (handlers.onValue) {
                handlers.onValue(value);
            }
        }
    }

    // Ends the publisher once; later calls do nothing.
    void complete(PublisherCompletion completion, std::optional<Output> replay = std::nullopt) {
        std::vector<Handlers> receivers;
        {
            std::lock_guard lock(mutex_);
            if (completion_) {
                return;
            }
            completion_ = completion;
            replay_ = std::move(replay);
            for (auto& [id, handlers] : subscribers_) {
                receivers.push_back(std::move(handlers));
            }
            subscribers_.clear();
        }
        for (const auto& handlers : receivers) {
            if (replay_ && handlers.onValue) {
                handlers.onValue(*replay_);
            }
            if (handlers.onCompletion) {
                handlers.onCompletion(completion);
            }
        }
    }

private:
    struct Handlers {
        ValueHandler onValue;
        CompletionHandler onCompletion;
    };

    class Entry final : public Subscription {
    public:
        Entry(std::weak_ptr<SubscriberHub> hub, std::uint64_t id, std::shared_ptr<const void> keepAlive)
            : hub_(std::move(hub)), id_(id), keepAlive_(std::move(keepAlive)) {}
        ~Entry() override { cancel(); }
        void cancel() override {
            if (const auto hub = hub_.lock()) {
                std::lock_guard lock(hub->mutex_);
                hub->subscribers_.erase(id_);
            }
            hub_.reset();
            keepAlive_.reset();
        }

    private:
        std::weak_ptr<SubscriberHub> hub_;
        std::uint64_t id_;
        std::shared_ptr<const void> keepAlive_;
    };

    std::vector<Handlers> snapshot() {
        std::lock_guard lock(mutex_);
        std::vector<Handlers> handlers;
        if (!completion_) {
            for (const auto& [id, entry] : subscribers_) {
                handlers.push_back(entry);
            }
        }
        return handlers;
    }

    std::mutex mutex_;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, Handlers> subscribers_;
    std::optional<PublisherCompletion> completion_;
    std::optional<Output> replay_;
};

}  // namespace detail

// Publishes one value and finishes, or fails, once. The work starts when the
// Future is made; the outcome is kept, so a subscriber that comes after the end
// still receives it, and every subscriber receives the same one.
template <class Output>
class Future final : public Publisher<Output> {
public:
    using Promise = std::function<void(Result<Output>)>;

    static std::shared_ptr<Future> make(const std::function<void(Promise)>& attempt) {
        auto future = std::shared_ptr<Future>(new Future());
        attempt([hub = future->hub_](Result<Output> result) {
            if (result) {
                hub->complete(PublisherCompletion{}, std::move(result).value());
            } else {
                hub->complete(PublisherCompletion{result.error()});
            }
        });
        return future;
    }

    std::shared_ptr<Subscription> subscribe(
        typename Publisher<Output>::ValueHandler onValue,
        typename Publisher<Output>::CompletionHandler onCompletion) override {
        return hub_->add(std::move(onValue), std::move(onCompletion), nullptr);
    }

private:
    Future() = default;
    std::shared_ptr<detail::SubscriberHub<Output>> hub_ = std::make_shared<detail::SubscriberHub<Output>>();
};

// Passes each value on to the subscribers it has at that moment; keeps none.
// After its completion it sends nothing more, and a later subscriber receives
// only the completion.
template <class Output>
class PassthroughSubject final : public Publisher<Output> {
public:
    void send(const Output& value) { hub_->send(value); }
    void send(PublisherCompletion completion) { hub_->complete(std::move(completion)); }

    std::shared_ptr<Subscription> subscribe(
        typename Publisher<Output>::ValueHandler onValue,
        typename Publisher<Output>::CompletionHandler onCompletion) override {
        return hub_->add(std::move(onValue), std::move(onCompletion), nullptr);
    }

private:
    std::shared_ptr<detail::SubscriberHub<Output>> hub_ = std::make_shared<detail::SubscriberHub<Output>>();
};

}  // namespace parley
