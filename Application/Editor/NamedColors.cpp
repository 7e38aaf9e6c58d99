/*
 * Looks up named colours in a fixed table of light and dark pairs, taking the dark or light side
 * from a flag given or from the running application's palette. Body text colour comes from the
 * current palette, or from the platform's palette for a chosen appearance. Each falls back to
 * something fixed when no application is running.
 */
#include "Application/Editor/NamedColors.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <map>

#include "Platform/AppKit/ApplicationControl.h"

namespace scrivloom {
namespace {

struct AppearanceColor {
    QColor light;
    QColor dark;
};

// Built once, on first call, as a function-local static. Lookup is by exact, case-sensitive name,
// so any other spelling gets nothing.
const std::map<QString, AppearanceColor>& catalogue() {
    static const std::map<QString, AppearanceColor> colors = {
        // A blue that reads as a link on white and on near-black, and stays
        // apart from the body text colour in both.
        {QStringLiteral("WikiLink"), {QColor(0x1F, 0x5F, 0xBF), QColor(0x6C, 0xA8, 0xFF)}},
        // The line-number gutter: quieter than the text, a shade off the page.
        {QStringLiteral("RulerText"), {QColor(0x8A, 0x8A, 0x8E), QColor(0x8E, 0x8E, 0x93)}},
        {QStringLiteral("RulerBackground"), {QColor(0xF5, 0xF5, 0xF7), QColor(0x24, 0x24, 0x26)}},
        // The pipeline editor's nodes and links.
        {QStringLiteral("NodeBG"), {QColor(0xFF, 0xFF, 0xFF), QColor(0x2C, 0x2C, 0x2E)}},
        {QStringLiteral("NodeStartBG"), {QColor(0xE3, 0xF2, 0xE1), QColor(0x1E, 0x3A, 0x24)}},
        {QStringLiteral("NodeStroke"), {QColor(0xA0, 0xA0, 0xA6), QColor(0x63, 0x63, 0x66)}},
        {QStringLiteral("NodeStrokeSelected"), {QColor(0x1F, 0x5F, 0xBF), QColor(0x6C, 0xA8, 0xFF)}},
        {QStringLiteral("NodeLinkBG"), {QColor(0xC7, 0xD7, 0xEE), QColor(0x3A, 0x4A, 0x63)}},
        {QStringLiteral("NodeLinkStroke"), {QColor(0x7A, 0x93, 0xB8), QColor(0x58, 0x6E, 0x8F)}},
    };
    return colors;
}

}  // namespace

bool isDarkAppearance() {
    if (QGuiApplication::instance() == nullptr) {
        return false;
    }
    // Lightness runs from 0 to 255, so 128 splits the range: a window colour of lightness 30
    // counts as dark, and one of 240 as light.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

std::optional<QColor> namedColor(const QString& name) {
    // Asks the palette on every call, so a colour fetched after a theme change follows it.
    return namedColor(name, isDarkAppearance());
}

std::optional<QColor> namedColor(const QString& name, bool dark) {
    const auto found = catalogue().find(name);
    if (found == catalogue().end()) {
        return std::nullopt;
    }
    return dark ? found->second.dark : found->second.light;
}

QColor textColor() {
    if (QGuiApplication::instance() == nullptr) {
        return QColor(Qt::black);
    }
    return QGuiApplication::palette().color(QPalette::Text);
}

QColor textColor(bool dark) {
    // Asks for a widget application, not only a GUI one: under a bare QGuiApplication this
    // overload answers black, while textColor() without a flag still reads the palette.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return QColor(Qt::black);
    }
    using platform::ApplicationControl::Appearance;
    return platform::ApplicationControl::paletteOf(dark ? Appearance::Dark : Appearance::Light)
        .color(QPalette::Text);
}

}  // namespace scrivloom
