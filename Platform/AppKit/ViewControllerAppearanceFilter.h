#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct QMetaObject;

namespace platform {

// Watches every object of the application (installed on the application
// object) and reports each Show event of a view-controller widget with the
// widget's meta-object class name, before the widget is painted.
//
// A view controller is a widget whose class, or a base class of it, has a
// name ending in "ViewController", or that is one of the toolkit's own
// containers (QSplitter, QTabWidget, QStackedWidget), which stand for the
// split-view, tab and page controllers. Other widgets pass unreported, and no
// event is ever held back.
class ViewControllerAppearanceFilter : public QObject {
public:
    using Report = std::function<void(const std::string& className)>;

    // Installs itself on the running application; removed when destroyed.
    explicit ViewControllerAppearanceFilter(Report report, QObject* parent = nullptr);
    ~ViewControllerAppearanceFilter() override;

    static bool isViewControllerClass(const QMetaObject& metaObject);
    // The same rule on the class names of a meta-object chain, the class
    // itself first and its bases after it.
    static bool isViewControllerClassChain(const std::vector<std::string_view>& classNames);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Report report_;
};

}  // namespace platform
