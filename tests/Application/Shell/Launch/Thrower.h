#pragma once

#include <QEvent>
#include <QObject>
#include <functional>
#include <utility>

namespace shelltest {

// An object whose event handler throws what the test gives it, for a
// QEvent::User sent or posted to it.
class Thrower : public QObject {
public:
    explicit Thrower(std::function<void()> doThrow) : doThrow_(std::move(doThrow)) {}

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) {
            doThrow_();
        }
        return QObject::event(event);
    }

private:
    std::function<void()> doThrow_;
};

}  // namespace shelltest
