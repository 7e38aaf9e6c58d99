#pragma once

#include <QLabel>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace scrivloom::about {

// The pictures of the About window's scene ("hd", "disk-open", ...), read
// from the application's resources once and kept.
QPixmap sceneImage(const QString& name);

// An image view of the About window's scene whose shown image follows two
// flags: open and selected shows openSelectedImage, open only openImage,
// selected only selectedImage, neither normalImage. It can be pressed
// (selecting it), dragged while selected, and double-clicked.
class Icon : public QLabel {
    Q_OBJECT

public:
    explicit Icon(QWidget* parent = nullptr);

    std::function<void()> doubleClicked;
    std::function<void(Icon*, bool)> selectionDidChange;
    std::optional<QPoint> dragStartPoint;
    std::optional<QPoint> dragStartOrigin;
    QString normalImage;
    QString selectedImage;
    QString openImage;
    QString openSelectedImage;

    virtual bool isSelected() const { return isSelected_; }
    // Stores the flag and shows the image for the new pair of flags.
    virtual void setSelected(bool selected);
    bool isOpen = false;

    // The order in which the scene stacks its icons (see the controller).
    int tag = 0;

    // Shows the image named `name` (one of the scene's pictures).
    void showImage(const QString& name);
    // The name of the image shown ("" before the first).
    const QString& shownImage() const { return shownImage_; }
    // Shows the image that the flags call for.
    void showImageForFlags();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // The press that starts a click or a drag, at `windowPoint` in the
    // window and `viewPoint` in this view.
    virtual void pressed(const QPoint& windowPoint, const QPoint& viewPoint);
    virtual void released(int clickCount);

private:
    bool isSelected_ = false;
    QString shownImage_;
    int clickCount_ = 0;
};

// The window that the disk opens: always selected (so it can always be
// dragged); a press in its close box and a release close it.
class Window : public Icon {
    Q_OBJECT

public:
    explicit Window(QWidget* parent = nullptr);

    bool isSelected() const override { return true; }
    void setSelected(bool) override {}

    bool clickedCloseButton = false;
    std::function<void()> didClose;

    // The close box: the 20 by 20 square at the view's top-left corner.
    static bool isInCloseBox(const QPoint& viewPoint);

protected:
    void pressed(const QPoint& windowPoint, const QPoint& viewPoint) override;
    void released(int clickCount) override;
};

// A title of the scene's menu bar: shows its menu picture while held down.
class MenuButton : public QLabel {
    Q_OBJECT

public:
    explicit MenuButton(const QString& title, QWidget* parent = nullptr);

    QPointer<QWidget> theMenu;
    // Set while any menu title is held down.
    static bool isTracking;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace scrivloom::about
