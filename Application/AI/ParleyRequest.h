#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "Parley/Cancellable.h"
#include "Parley/URLSession.h"
#include "Platform/Foundation/Dispatch.h"

namespace scrivloom {

// One request of the AI request wrapper, from the key lookup to its answer.
// The first of its answer (finish), its deadline and cancel() ends it and
// reaches the completion, once; whatever comes later is dropped. Ending it
// early stops the transfer its client started. Any thread.
class ParleyRequest final : public parley::Cancellable, public std::enable_shared_from_this<ParleyRequest> {
public:
    using Completion = std::function<void(std::optional<QString> text, bool success)>;

    explicit ParleyRequest(Completion completion);
    ~ParleyRequest() override;

    // The session for the request's client: the shared one, except that each
    // transfer it starts is stopped when the request ends before its answer.
    std::shared_ptr<parley::URLSessionProtocol> session() const;
    // From now on the request may last `seconds` more on the dispatch clock;
    // then it ends with the client's timeout message ("The request timed
    // out.") and false.
    void startDeadline(double seconds);
    // Ends the request with its answer, unless it has ended.
    void finish(std::optional<QString> text, bool success);
    // Ends the request with the client's cancellation message and false.
    void cancel() override;
    bool hasEnded() const;

private:
    class StoppingSession;
    // Ends the request with `text` and `success`; `stop` also stops the
    // transfers. False when it had already ended.
    bool end(std::optional<QString> text, bool success, bool stop);

    Completion completion_;
    std::shared_ptr<StoppingSession> session_;
    mutable std::mutex mutex_;
    bool ended_ = false;
    std::shared_ptr<platform::TimerSource> deadline_;
};

}  // namespace scrivloom
