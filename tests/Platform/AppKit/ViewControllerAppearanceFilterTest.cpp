/*
 * Checks a filter that, while it exists, reports the class name of each shown widget whose class
 * chain counts as a view controller. The static rule is checked on hand-written chains, most
 * derived class first. The fixture's filter pushes each report into `reported`, which the widget
 * tests inspect after showing, hiding and showing again.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/AppKit/ViewControllerAppearanceFilter.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAre;

class ViewControllerAppearanceFilterTest : public ::testing::Test {
protected:
    platform::ViewControllerAppearanceFilter filter{
        [this](const std::string& className) { reported.push_back(className); }};
    std::vector<std::string> reported;
};

// Per the rows, a front class ending in "ViewController", or any ancestor ending so, makes a
// controller. A toolkit container counts only as the front class, so a class derived from
// QSplitter does not. "ViewController" in the middle of a name does not count, and neither does an
// empty chain.
TEST(ViewControllerAppearanceFilterRule, ViewControllersAreNamedSoOrAreTheToolkitsContainers) {
    const struct {
        std::vector<std::string_view> chain;
        bool viewController;
    } rows[] = {
        {{"scrivloom::NoteInfoViewController", "QWidget", "QObject"}, true},
        {{"scrivloom::WindowSplitViewController", "QSplitter", "QFrame", "QWidget", "QObject"}, true},
        {{"scrivloom::NotesPanel", "scrivloom::BaseViewController", "QWidget", "QObject"}, true},
        {{"QSplitter", "QFrame", "QWidget", "QObject"}, true},
        {{"QTabWidget", "QWidget", "QObject"}, true},
        {{"QStackedWidget", "QFrame", "QWidget", "QObject"}, true},
        {{"scrivloom::Toolbar", "QSplitter", "QFrame", "QWidget", "QObject"}, false},
        {{"QLabel", "QFrame", "QWidget", "QObject"}, false},
        {{"scrivloom::ViewControllerPanel", "QWidget", "QObject"}, false},
        {{}, false},
    };
    for (const auto& row : rows) {
        // Failures name the row's front class; the empty row gets an empty label instead of
        // calling front() on nothing.
        EXPECT_EQ(platform::ViewControllerAppearanceFilter::isViewControllerClassChain(row.chain),
                  row.viewController)
            << (row.chain.empty() ? "" : row.chain.front());
    }
}

TEST_F(ViewControllerAppearanceFilterTest, ShowingAWindowReportsEachViewControllerInIt) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* splitter = new QSplitter;
    splitter->addWidget(new QLabel("not a controller"));
    layout->addWidget(splitter);
    auto* tabs = new QTabWidget;
    tabs->addTab(new QLabel("first"), "first");
    layout->addWidget(tabs);
    // The plain window and both labels are not controllers, so only the three containers are
    // expected.
    window.show();
    // The tab widget's pages sit in a stacked widget of its own.
    EXPECT_THAT(reported, UnorderedElementsAre("QSplitter", "QTabWidget", "QStackedWidget"));
    reported.clear();
    window.hide();
    EXPECT_THAT(reported, IsEmpty()) << "hiding is no appearance";
    window.show();
    EXPECT_THAT(reported, SizeIs(3)) << "each showing is one";
}

TEST_F(ViewControllerAppearanceFilterTest, NothingIsReportedOnceTheFilterIsGone) {
    std::vector<std::string> late;
    {
        // A second filter that is destroyed straight away; the fixture's filter stays, so the
        // splitter below is still reported once, to it alone.
        platform::ViewControllerAppearanceFilter second(
            [&](const std::string& className) { late.push_back(className); });
    }
    QSplitter splitter;
    splitter.show();
    EXPECT_THAT(late, IsEmpty());
    EXPECT_THAT(reported, ElementsAre("QSplitter"));
}

}  // namespace
