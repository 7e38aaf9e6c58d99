#pragma once

#include <QBasicTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "Application/Commands/GlobalSpinner.h"

namespace scrivloom {

// The busy indicator of the main window: a small spinning ring that follows
// the process-wide busy count of GlobalSpinner. It registers itself when made
// and is invisible (but keeps its place) while idle. A click on it while it
// spins asks to cancel the run under way; its tip offers that only while
// the answer of setCancellable says the run can be cancelled (never before
// one is set), and so does its pointing-hand pointer.
class GlobalSpinnerView : public QWidget {
    Q_OBJECT

public:
    explicit GlobalSpinnerView(QWidget* parent = nullptr);
    ~GlobalSpinnerView() override;

    bool isAnimating() const { return animation_.isActive(); }
    QSize sizeHint() const override;
    // Asked each time the tip would show or the pointer comes over the ring.
    void setCancellable(std::function<bool()> cancellable) { cancellable_ = std::move(cancellable); }

signals:
    void cancelRequested();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class Indicator;

    // The pointing hand while a click would cancel, the usual pointer otherwise.
    void showCancelCursor();
    void startAnimation();
    void stopAnimation();

    std::shared_ptr<Indicator> indicator_;
    std::function<bool()> cancellable_;
    QBasicTimer animation_;
    int angle_ = 0;
};

}  // namespace scrivloom
