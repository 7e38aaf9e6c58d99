#include "Application/Commands/SystemToolCommands.h"

namespace scrivloom {

namespace {

const QString kShasum = QStringLiteral("/usr/bin/shasum");

}  // namespace

QString ZMD5::name() const {
    return QStringLiteral("MD5");
}

void ZMD5::run(Completion completion) {
    // md5sum marks its standard input with " -" after the digest, as shasum
    // does, so both get the same cleaning.
    runTool(QStringLiteral("/usr/bin/md5sum"), std::nullopt, cleanedDigestOutput, std::move(completion));
}

QString ZSHA256::name() const {
    return QStringLiteral("SHA256");
}

void ZSHA256::run(Completion completion) {
    runTool(kShasum, QStringList{QStringLiteral("--algorithm"), QStringLiteral("256")}, cleanedDigestOutput,
            std::move(completion));
}

QString ZSHA512::name() const {
    return QStringLiteral("SHA512");
}

void ZSHA512::run(Completion completion) {
    runTool(kShasum, QStringList{QStringLiteral("--algorithm"), QStringLiteral("512")}, cleanedDigestOutput,
            std::move(completion));
}

QString ZROT13::name() const {
    return QStringLiteral("ROT13");
}

void ZROT13::run(Completion completion) {
    // The quotes are characters of the sets themselves (no shell takes them
    // off); they sit at the same place in both sets, so an apostrophe maps to
    // itself.
    runTool(QStringLiteral("/usr/bin/tr"),
            QStringList{QStringLiteral("'A-Za-z'"), QStringLiteral("'N-ZA-Mn-za-m'")}, unchangedToolOutput,
            std::move(completion));
}

}  // namespace scrivloom
