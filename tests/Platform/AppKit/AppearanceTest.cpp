/*
 * Checks the application's appearance switching. Choosing Dark or Light and then following the
 * system must give every kind of window back the style and palette it had at launch. With Dark
 * chosen, widgets are drawn to images, and pixel lightness is measured to show that disabled text
 * is dimmer and that frames and marks stand out. The DarkAppearance fixture chooses Dark before
 * each of its tests and follows the system afterwards, so each test starts and ends in a known
 * appearance.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Platform/AppKit/ApplicationControl.h"

namespace {

using platform::ApplicationControl::Appearance;

// Colour roles compared against the launch palette, each one in the Active, Inactive and Disabled
// groups.
const QPalette::ColorRole kRoles[] = {QPalette::Window, QPalette::WindowText, QPalette::Base,
                                      QPalette::Text,   QPalette::Button,     QPalette::ButtonText};

// "As the system" after Dark must bring back the look of launch in every
// kind of window: the main window's bar, toolbar and panels, and a window
// of its own such as Settings.
TEST(Appearance, AsTheSystemBringsBackTheLookOfLaunchToEveryWindow) {
    // Captured before any appearance change, so the loop below has a reference to compare against.
    const QString launchStyle = QApplication::style()->name();
    const QPalette launch = QApplication::palette();
    QMainWindow main;
    QToolBar* toolbar = main.addToolBar(QStringLiteral("Toolbar"));
    toolbar->addAction(QStringLiteral("Item"));
    main.menuBar()->addMenu(QStringLiteral("File"));
    auto* panel = new QLabel(QStringLiteral("Characters"));
    main.setCentralWidget(panel);
    QMainWindow settings;
    settings.setCentralWidget(new QLabel(QStringLiteral("General")));
    main.show();
    settings.show();

    // Each choice is followed by following the system. The return to the launch look is therefore
    // checked after Dark, after Light, and after Dark again once a full round trip has passed.
    for (const Appearance chosen : {Appearance::Dark, Appearance::Light, Appearance::Dark}) {
        platform::ApplicationControl::setAppearance(chosen);
        platform::ApplicationControl::followSystemAppearance();
        EXPECT_EQ(QApplication::style()->name(), launchStyle);
        const std::vector<std::pair<const char*, QWidget*>> widgets = {
            {"menu bar", main.menuBar()},
            {"toolbar", toolbar},
            {"panel", panel},
            {"main window", &main},
            {"settings", &settings},
            {"settings pane", settings.centralWidget()}};
        for (const auto& [name, widget] : widgets) {
            EXPECT_EQ(widget->style()->name(), launchStyle) << name;
            for (const QPalette::ColorRole role : kRoles) {
                for (const QPalette::ColorGroup group :
                     {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                    EXPECT_EQ(widget->palette().color(group, role), launch.color(group, role))
                        << name << " role " << role << " group " << group;
                }
            }
        }
    }
    // After following the system, the reported appearance is expected to be Light, not the Dark
    // chosen last.
    EXPECT_EQ(platform::ApplicationControl::currentAppearance(), Appearance::Light);
}

// The lightest lightness of `area` in `image`.
int lightest(const QImage& image, const QRect& area) {
    // QColor lightness runs from 0 to 255, so 0 is a floor that any pixel meets. QRect's right and
    // bottom are inclusive, hence <=: QRect(0,0,3,2) covers x 0..2 and y 0..1.
    int most = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            most = std::max(most, QColor(image.pixel(x, y)).lightness());
        }
    }
    return most;
}

// How far the pixels of `area` stray from `background`, at the most.
int contrastWith(const QImage& image, const QRect& area, const QColor& background) {
    // Gives the largest absolute lightness gap in the area. For example, a background of lightness
    // 40 and a pixel of 200 give 160.
    int most = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            most = std::max(most, std::abs(QColor(image.pixel(x, y)).lightness() - background.lightness()));
        }
    }
    return most;
}

// Each test sets Dark before it runs and follows the system afterwards, so it never leaves the
// dark palette to the tests after it.
class DarkAppearance : public ::testing::Test {
protected:
    void SetUp() override { platform::ApplicationControl::setAppearance(Appearance::Dark); }
    void TearDown() override { platform::ApplicationControl::followSystemAppearance(); }
};

TEST_F(DarkAppearance, EveryTextRoleIsDimmerDisabledThanEnabled) {
    const QPalette dark = platform::ApplicationControl::paletteOf(Appearance::Dark);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        EXPECT_LT(dark.color(QPalette::Disabled, role).lightness(),
                  dark.color(QPalette::Active, role).lightness())
            << role;
        // Styles draw disabled text over a shadow in the light role: a shadow
        // brighter than the text would outshine it.
        EXPECT_LE(dark.color(QPalette::Disabled, QPalette::Light).lightness(),
                  dark.color(QPalette::Disabled, role).lightness())
            << role;
    }
}

TEST_F(DarkAppearance, ADisabledMenuItemIsDrawnDimmerThanAnEnabledOne) {
    QMenu menu;
    QAction* enabled = menu.addAction(QStringLiteral("Rearrange Text"));
    QAction* disabled = menu.addAction(QStringLiteral("Cancel Rearranging"));
    disabled->setEnabled(false);
    menu.ensurePolished();
    menu.adjustSize();
    const QImage drawn = menu.grab().toImage();
    // The grabbed image is in device pixels, while actionGeometry is in logical ones. At a ratio
    // of 2, the logical rect (0,20,100,22) becomes (0,40,200,44) in the image.
    const int scale = qRound(drawn.devicePixelRatio());
    const auto area = [&](QAction* item) {
        const QRect rect = menu.actionGeometry(item);
        return QRect(rect.topLeft() * scale, rect.size() * scale);
    };
    EXPECT_LT(lightest(drawn, area(disabled)), lightest(drawn, area(enabled)));
}

TEST_F(DarkAppearance, AnUncheckedCheckBoxShowsItsFrame) {
    QWidget window;
    auto* box = new QCheckBox(QStringLiteral("Keep layout"), &window);
    box->adjustSize();
    window.resize(box->size() + QSize(20, 20));
    box->move(10, 10);
    const QImage drawn = box->grab().toImage();
    QStyleOptionButton option;
    option.initFrom(box);
    // The indicator rect comes from the box's own style and option, in the box's coordinates,
    // which match its grab.
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    ASSERT_FALSE(indicator.isEmpty());
    // The indicator must have some pixel at least 60 lightness steps away from the window colour.
    // Otherwise an unchecked box would blend into the background.
    EXPECT_GE(contrastWith(drawn, indicator, box->palette().color(QPalette::Window)), 60)
        << "the box is lost in the window behind it";
}

// The bar exists before the person turns to the dark appearance.
TEST_F(DarkAppearance, TheMenuBarsOverflowMarkIsDrawnInTheTextsInk) {
    // The fixture has already chosen Dark, so the test goes back to the system look first. The bar
    // is then built and shown before Dark is applied, which tests a switch on an existing bar.
    platform::ApplicationControl::followSystemAppearance();
    QMainWindow main;
    // Seven menus are more than a 200-pixel-wide window can show, so the menu bar needs its
    // overflow button.
    for (const char* title : {"File", "Edit", "View", "Lines", "Case", "Whitespace", "Characters"}) {
        main.menuBar()->addMenu(QString::fromLatin1(title));
    }
    main.resize(200, 100);
    main.show();
    QCoreApplication::processEvents();
    platform::ApplicationControl::setAppearance(Appearance::Dark);
    QCoreApplication::processEvents();
    // The overflow button is found by the object name Qt gives it inside QMenuBar.
    auto* overflow = main.menuBar()->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    ASSERT_NE(overflow, nullptr);
    ASSERT_TRUE(overflow->isVisible());
    const QImage drawn = overflow->grab().toImage();
    EXPECT_GE(contrastWith(drawn, drawn.rect(), main.menuBar()->palette().color(QPalette::Window)), 100);
}

}  // namespace
