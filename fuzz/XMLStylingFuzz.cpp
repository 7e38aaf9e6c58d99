// Tagged text comes from the user's styles and notes: any text must compose
// into styled text or fail with an error, never both and never neither.

#include <QGuiApplication>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "Damask/XMLBuilder.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace damask;
    if (size == 0) {
        return 0;
    }
    const XMLParsingOptions options =
        (data[0] & 1) != 0 ? XMLParsingOptions::doNotWrapXML() : XMLParsingOptions{};
    const QString xml =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const XMLParseResult result = composedOfXML(xml, std::nullopt, nullptr, options);
    if (result.attributedString.has_value() == result.error.has_value()) {
        std::abort();
    }
    return 0;
}
