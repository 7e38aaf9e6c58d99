#include "Platform/AppKit/Alert.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/AppKit/Installed.h"
#include "Platform/Foundation/Dispatch.h"

namespace platform {

namespace {

// How long an alert is on the screen before keys answer it: less than a
// person takes to see it and decide, more than lies between the keys of
// one burst of typing.
constexpr double kKeysSettle = 0.3;

// Keeps the keys that were typed before the person could see the box (still
// queued, or following close behind the key that raised it) from pressing
// its buttons: the box takes key presses and releases only from kKeysSettle
// after it was first drawn. Application shortcuts (Quit) still act. Owned
// by the box.
class KeysAfterShowing final : public QObject {
public:
    explicit KeysAfterShowing(QMessageBox& box) : QObject(&box), box_(&box) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Paint && watched == box_ && !drawnAt_) {
            drawnAt_ = Dispatch::clock().now();
            return false;
        }
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        const bool toTheBox = widget != nullptr && (widget == box_ || box_->isAncestorOf(widget));
        return toTheBox && !(drawnAt_ && Dispatch::clock().now() - *drawnAt_ >= kKeysSettle);
    }

private:
    QMessageBox* box_;
    std::optional<double> drawnAt_;
};

// Marks the boxes that beginSheet opened, for endSheet to find.
constexpr char kSheetProperty[] = "platformAlertSheet";

// A message box with the alert's texts and buttons; the buttons are
// returned in the alert's order so a press maps back to its index.
std::vector<QAbstractButton*> fill(QMessageBox& box, const Alert& alert) {
    box.setIcon(QMessageBox::Warning);
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);
    // What an alert says (a path, a name, an error) can be copied from it.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    new KeysAfterShowing(box);
    const QStringList titles = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    std::vector<QAbstractButton*> buttons;
    for (qsizetype index = 0; index < titles.size(); ++index) {
        const auto role = index == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        buttons.push_back(box.addButton(titles[index], role));
    }
    box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    // Named rather than left to the box, which finishes a close from the
    // title bar before it takes the button as pressed: the answer is then
    // read from the escape button (see beginSheet).
    int escape = alert.escapeButton;
    if (escape < 0 || escape >= static_cast<int>(buttons.size())) {
        escape = buttons.size() <= 2 ? static_cast<int>(buttons.size()) - 1 : -1;
    }
    if (escape >= 0) {
        box.setEscapeButton(buttons[static_cast<std::size_t>(escape)]);
    }
    return buttons;
}

int indexOf(const std::vector<QAbstractButton*>& buttons, QAbstractButton* pressed) {
    for (std::size_t index = 0; index < buttons.size(); ++index) {
        if (buttons[index] == pressed) {
            return static_cast<int>(index);
        }
    }
    return 0;
}

}  // namespace

using InstalledPresenter = Installed<AlertPresenter, QtAlertPresenter>;

AlertPresenter& AlertPresenter::current() {
    return InstalledPresenter::current();
}

std::shared_ptr<AlertPresenter> AlertPresenter::setCurrent(std::shared_ptr<AlertPresenter> presenter) {
    return InstalledPresenter::replace(std::move(presenter));
}

int QtAlertPresenter::runModal(const Alert& alert) {
    QMessageBox box;
    const auto buttons = fill(box, alert);
    box.exec();
    return indexOf(buttons, box.clickedButton());
}

void QtAlertPresenter::beginSheet(const Alert& alert, QWidget* window, std::function<void(int)> completion) {
    auto* box = new QMessageBox(window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setProperty(kSheetProperty, true);
    box->setWindowModality(window != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    ApplicationControl::shareApplicationShortcuts(*box, window);
    const auto buttons = fill(*box, alert);
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, buttons, completion = std::move(completion)](int) {
                         if (completion) {
                             // Closed from its title bar: no button was
                             // clicked, and the escape button answers.
                             QAbstractButton* pressed = box->clickedButton();
                             completion(indexOf(buttons, pressed != nullptr ? pressed : box->escapeButton()));
                         }
                     });
    box->open();
}

void QtAlertPresenter::endSheet(QWidget* window) {
    if (window == nullptr) {
        return;
    }
    for (QMessageBox* box : window->findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly)) {
        if (box->property(kSheetProperty).toBool() && box->isVisible()) {
            // Unanswered: the completion hears nothing. Done deletes the box.
            QObject::disconnect(box, &QMessageBox::finished, nullptr, nullptr);
            box->done(QMessageBox::Cancel);
        }
    }
}

}  // namespace platform
