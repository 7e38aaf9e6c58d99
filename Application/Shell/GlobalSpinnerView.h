#pragma once

#include <QBasicTimer>
#include <QWidget>
#include <memory>

#include "Application/Commands/GlobalSpinner.h"

namespace scrivloom {

// The busy indicator of the main window: a small spinning ring that follows
// the process-wide busy count of GlobalSpinner. It registers itself when made
// and is invisible (but keeps its place) while idle. A click on it while it
// spins asks to cancel the run under way.
class GlobalSpinnerView : public QWidget {
    Q_OBJECT

public:
    explicit GlobalSpinnerView(QWidget* parent = nullptr);
    ~GlobalSpinnerView() override;

    bool isAnimating() const { return animation_.isActive(); }
    QSize sizeHint() const override;

signals:
    void cancelRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class Indicator;
    void startAnimation();
    void stopAnimation();

    std::shared_ptr<Indicator> indicator_;
    QBasicTimer animation_;
    int angle_ = 0;
};

}  // namespace scrivloom
