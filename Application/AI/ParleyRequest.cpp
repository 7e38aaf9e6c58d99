/*
 * Ends one AI request exactly once. finish(), cancel() and the deadline timer all go through
 * end(). Under the mutex, end() sets ended_ and takes out the timer and the completion. Outside
 * the lock it cancels the timer, stops the session if asked, and calls the completion.
 * StoppingSession creates tasks on the shared session and records them, so stop() can cancel every
 * one. The wrapper hands session() to its client and calls startDeadline just before sending.
 */
#include "Application/AI/ParleyRequest.h"

#include <vector>

#include "Parley/Error.h"

namespace scrivloom {

namespace {

// Wrapping the kind in the client's own Error gives the same localized text the client would
// report for that transport error.
QString transportMessage(parley::TransportError::Kind kind) {
    return QString::fromStdString(parley::Error(parley::TransportError{kind, {}}).localizedDescription());
}

}  // namespace

// The shared session, with a way to stop every transfer it has started, and
// any it starts afterwards before it sends a byte.
class ParleyRequest::StoppingSession final : public parley::URLSessionProtocol {
public:
    std::shared_ptr<parley::URLSessionDataTaskProtocol> dataTask(parley::URLRequest request,
                                                                 CompletionHandler handler) override {
        // The task is made before the lock is taken, but it is recorded or cancelled under the
        // lock, so a concurrent stop() either finds it in tasks_ or is seen through stopped_.
        auto task = parley::sharedURLSession()->dataTask(std::move(request), std::move(handler));
        std::lock_guard lock(mutex_);
        if (stopped_) {
            task->cancel();
        } else {
            tasks_.push_back(task);
        }
        return task;
    }

    // The tasks are swapped out under the lock and cancelled outside it, so nothing a cancel sets
    // off waits on mutex_.
    void stop() {
        std::vector<std::shared_ptr<parley::URLSessionDataTaskProtocol>> tasks;
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
            tasks.swap(tasks_);
        }
        for (const auto& task : tasks) {
            task->cancel();
        }
    }

private:
    std::mutex mutex_;
    bool stopped_ = false;
    // Held, since the client lets go of a task once it is resumed; the
    // request (and with it this session) ends soon after its transfers.
    std::vector<std::shared_ptr<parley::URLSessionDataTaskProtocol>> tasks_;
};

ParleyRequest::ParleyRequest(Completion completion)
    : completion_(std::move(completion)), session_(std::make_shared<StoppingSession>()) {}

// A request destroyed before it ended still releases its timer here.
ParleyRequest::~ParleyRequest() {
    if (deadline_) {
        deadline_->cancel();
    }
}

std::shared_ptr<parley::URLSessionProtocol> ParleyRequest::session() const {
    return session_;
}

void ParleyRequest::startDeadline(double seconds) {
    // The timer holds only a weak pointer, so it does not keep the request alive; if the request
    // is gone when the timer fires, it does nothing.
    const std::weak_ptr<ParleyRequest> weak = weak_from_this();
    auto timer = platform::Dispatch::scheduleTimer(platform::Dispatch::global(), seconds, false, [weak] {
        if (const auto request = weak.lock()) {
            request->end(transportMessage(parley::TransportError::Kind::timedOut), false, true);
        }
    });
    std::lock_guard lock(mutex_);
    // The request may end while the timer is being made; then the timer is cancelled at once and
    // never stored.
    if (ended_) {
        timer->cancel();
        return;
    }
    deadline_ = std::move(timer);
}

void ParleyRequest::finish(std::optional<QString> text, bool success) {
    end(std::move(text), success, false);
}

void ParleyRequest::cancel() {
    end(transportMessage(parley::TransportError::Kind::cancelled), false, true);
}

bool ParleyRequest::hasEnded() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

bool ParleyRequest::end(std::optional<QString> text, bool success, bool stop) {
    std::shared_ptr<platform::TimerSource> deadline;
    Completion completion;
    {
        std::lock_guard lock(mutex_);
        // Every call after the first returns false, so an answer that arrives after a cancel or a
        // timeout is dropped.
        if (ended_) {
            return false;
        }
        ended_ = true;
        deadline = std::move(deadline_);
        // The completion is moved out so that it is called once and released; it runs outside the
        // lock, so it may call hasEnded() without deadlocking.
        completion = std::move(completion_);
    }
    if (deadline) {
        deadline->cancel();
    }
    if (stop) {
        session_->stop();
    }
    if (completion) {
        completion(std::move(text), success);
    }
    return true;
}

}  // namespace scrivloom
