#pragma once

#include <QString>

#include "Application/Commands/ToolCommand.h"

namespace scrivloom {

// Message digests and ROT13, computed by system tools over the UTF-8 bytes of
// the text exactly as it is (no line feed added). Each completes later, on the
// main queue, always with success: the digests as bare lowercase hexadecimal,
// ROT13 with the tool's output unchanged; nothing when the tool gave nothing.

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
