#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace scrivloom {

// A plain view painted in one colour given by name (one of the application's
// named colours, which have a light and a dark value) or by value. Setting
// either property, or a change of appearance, works the colour out again;
// subclasses say what is painted in it.
class NamedColorView : public QWidget {
    Q_OBJECT

public:
    explicit NamedColorView(QWidget* parent = nullptr);

    const QString& namedBackgroundColor() const { return namedBackgroundColor_; }
    void setNamedBackgroundColor(const QString& name);
    const QColor& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& color);

    // The named colour when the name is one the application has, else
    // backgroundColor (white unless set).
    const QColor& resolvedColor() const { return resolved_; }
    void updateLayer();

protected:
    void changeEvent(QEvent* event) override;

private:
    QString namedBackgroundColor_;
    QColor backgroundColor_ = Qt::white;
    QColor resolved_ = Qt::white;
};

}  // namespace scrivloom
