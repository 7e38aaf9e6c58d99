#pragma once

#include <QString>
#include <optional>

#include "Application/Commands/Command.h"

namespace scrivloom {

// Encrypting the text with a password and decrypting it again (the format of
// PasswordCipher.h). The password is asked for in a masked prompt on every
// run, handed to the cipher in memory only, and never stored or passed to
// another process. The work runs on a global queue; the completion comes on
// the main queue. Cancel completes with no text and success; a wrong password
// or damaged input completes with failure and leaves the text alone.

// The armoured ciphertext of the UTF-8 form of `text`, or nothing when the
// text has no UTF-8 form (an unpaired surrogate) or the cipher fails.
std::optional<QString> encryptedText(const QString& text, const QString& password);
// The decrypted text with white space and newlines trimmed from both ends, or
// nothing when `text` does not decrypt with `password` or decrypts to bytes
// that are not UTF-8.
std::optional<QString> decryptedText(const QString& text, const QString& password);

// The shared run of the two commands: the prompt, then the cipher.
class PasswordCipherCommand : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;

protected:
    enum class Direction { Encrypt, Decrypt };
    PasswordCipherCommand(QString title, QString promptTitle, Direction direction);

private:
    QString title_;
    QString promptTitle_;
    Direction direction_;
};

class ZEncryptAES : public PasswordCipherCommand {
public:
    ZEncryptAES();
};

class ZDecryptAES : public PasswordCipherCommand {
public:
    ZDecryptAES();
};

}  // namespace scrivloom
