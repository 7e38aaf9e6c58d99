/*
 * Installs an application-wide event filter that, on each Show of a widget, walks the widget's
 * meta-object chain and calls the report function with the class name when the chain passes the
 * view-controller test. isViewControllerClass gathers the names from the class itself up to its
 * last base. isViewControllerClassChain applies the rule to those plain names, so the rule can be
 * checked without widgets.
 */
#include "Platform/AppKit/ViewControllerAppearanceFilter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>
#include <algorithm>
#include <iterator>
#include <string_view>

namespace platform {
namespace {

constexpr std::string_view kViewControllerSuffix = "ViewController";
constexpr std::string_view kContainerClassNames[] = {"QSplitter", "QTabWidget", "QStackedWidget"};

}  // namespace

ViewControllerAppearanceFilter::ViewControllerAppearanceFilter(Report report, QObject* parent)
    : QObject(parent), report_(std::move(report)) {
    // Without an application object nothing is installed, and no Show is ever reported.
    if (auto* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
}

ViewControllerAppearanceFilter::~ViewControllerAppearanceFilter() {
    if (auto* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

bool ViewControllerAppearanceFilter::isViewControllerClass(const QMetaObject& metaObject) {
    std::vector<std::string_view> chain;
    for (const auto* meta = &metaObject; meta; meta = meta->superClass()) {
        chain.emplace_back(meta->className());
    }
    return isViewControllerClassChain(chain);
}

bool ViewControllerAppearanceFilter::isViewControllerClassChain(
    const std::vector<std::string_view>& classNames) {
    if (classNames.empty()) {
        return false;
    }
    // The container names match only the widget's own class, at the front of the chain. A subclass
    // of QSplitter named MySplitter is reported only if some name in its chain ends in the suffix.
    if (std::ranges::find(kContainerClassNames, classNames.front()) != std::end(kContainerClassNames)) {
        return true;
    }
    return std::ranges::any_of(classNames,
                               [](std::string_view name) { return name.ends_with(kViewControllerSuffix); });
}

bool ViewControllerAppearanceFilter::eventFilter(QObject* watched, QEvent* event) {
    // Every event of the application passes here: the cheap type test first.
    if (event->type() == QEvent::Show && watched->isWidgetType() && report_) {
        const auto& meta = *watched->metaObject();
        if (isViewControllerClass(meta)) {
            report_(meta.className());
        }
    }
    // Returning false lets every event go on to its target.
    return false;
}

}  // namespace platform
