#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

#include "Application/Commands/ToolCommand.h"
#include "Application/Transforms/MessageDigest.h"

namespace scrivloom {

// Message digests and ROT13, computed as the classic system tools compute them
// over the UTF-8 bytes of the text exactly as it is (no line feed added), but
// in this process. Each completes later, on the main queue, always with
// success: the digests as bare lowercase hexadecimal, ROT13 with the rotated
// text; nothing for a text with an unpaired surrogate, which has no UTF-8 form.

// The digest of `bytes` in lowercase hexadecimal; nothing when the hashing
// library reports a failure.
std::optional<QString> hexDigest(QByteArrayView bytes, DigestAlgorithm algorithm);
// hexDigest() of toUtf8() of `text`.
std::optional<QString> hexDigestOfUtf8(QStringView text, DigestAlgorithm algorithm);

// `text` with its ASCII letters rotated by 13 places; every other character
// is kept.
QString rotatingAsciiLetters(QStringView text);

class ZMD5 : public ToolCommand {
public:
    QString name() const override;
    void run(Completion completion) override;
};

class ZSHA256 : public ToolCommand {
public:
    QString name() const override;
    void run(Completion completion) override;
};

class ZSHA512 : public ToolCommand {
public:
    QString name() const override;
    void run(Completion completion) override;
};

// ASCII letters rotated by 13 places; every other byte, including each byte of
// a non-ASCII character, passes unchanged.
class ZROT13 : public ToolCommand {
public:
    QString name() const override;
    void run(Completion completion) override;
};

}  // namespace scrivloom
