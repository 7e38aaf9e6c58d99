/*
 * Encrypts and decrypts the editor's text with a password. encryptedText and decryptedText convert
 * between text and the byte form used by encryptWithPassword and decryptWithPassword; either
 * returns nothing on failure. PasswordCipherCommand asks for the password through askFirst and
 * then runs the cipher on a global queue. It reports back on the main queue through complete(),
 * with success meaning a result was produced. ZEncryptAES and ZDecryptAES differ only in their
 * titles and direction.
 */
#include "Application/Commands/AESCommands.h"

#include <openssl/crypto.h>

#include "Application/Commands/Completing.h"
#include "Application/Commands/Prompt.h"
#include "Application/Transforms/PasswordCipher.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Text/Lines.h"
#include "Platform/Text/Utf8.h"

namespace scrivloom {

namespace {

// The UTF-8 copy of a password, wiped when it goes away.
class PasswordBytes {
public:
    explicit PasswordBytes(const QString& password) : bytes_(password.toUtf8()) {}
    // OPENSSL_cleanse overwrites the bytes in a way the compiler cannot remove.
    ~PasswordBytes() { OPENSSL_cleanse(bytes_.data(), static_cast<std::size_t>(bytes_.size())); }
    // Copying is deleted, so only one buffer holds the password and the destructor wipes it.
    PasswordBytes(const PasswordBytes&) = delete;
    PasswordBytes& operator=(const PasswordBytes&) = delete;
    QByteArrayView view() const { return bytes_; }

private:
    QByteArray bytes_;
};

}  // namespace

std::optional<QString> encryptedText(const QString& text, const QString& password) {
    // Text without a UTF-8 form would be encrypted with replacement
    // characters in it and never decrypt to what it was.
    const std::optional<QByteArray> plaintext = platform::encodedUtf8(text);
    if (!plaintext) {
        return std::nullopt;
    }
    const PasswordBytes passwordBytes(password);
    const std::optional<QByteArray> armour = encryptWithPassword(*plaintext, passwordBytes.view());
    if (!armour) {
        return std::nullopt;
    }
    // fromLatin1 turns each armour byte into exactly one character, and decryptedText's toLatin1
    // turns them back.
    return QString::fromLatin1(*armour);
}

std::optional<QString> decryptedText(const QString& text, const QString& password) {
    const PasswordBytes passwordBytes(password);
    const std::optional<QByteArray> plaintext = decryptWithPassword(text.toLatin1(), passwordBytes.view());
    if (!plaintext) {
        return std::nullopt;
    }
    // Bytes that are not valid UTF-8, for example from the wrong password, give no result instead
    // of garbled text.
    const std::optional<QString> decoded = platform::decodedUtf8(*plaintext);
    if (!decoded) {
        return std::nullopt;
    }
    // The decrypted text is returned without whitespace at either end.
    return platform::trimmingWhitespaceAndNewlines(*decoded);
}

PasswordCipherCommand::PasswordCipherCommand(QString title, QString promptTitle, Direction direction)
    : title_(std::move(title)), promptTitle_(std::move(promptTitle)), direction_(direction) {}

QString PasswordCipherCommand::name() const {
    return title_;
}

void PasswordCipherCommand::run(Completion completion) {
    const PromptRequest request{promptTitle_, QString(), true, name()};
    // The text is copied when the command runs, so the cipher works on the text as it was then.
    const auto onOK = [input = text, direction = direction_, completion](QString password) {
        // The cipher runs on a global queue, off the main thread, and the result returns to the
        // main queue.
        platform::Dispatch::global().async([input, password = std::move(password), direction, completion] {
            std::optional<QString> result = direction == Direction::Encrypt ? encryptedText(input, password)
                                                                            : decryptedText(input, password);
            platform::Dispatch::main().async([result = std::move(result), completion] {
                // A failed encryption or decryption completes with no text and false.
                complete(completion, result, result.has_value());
            });
        });
    };
    askFirst(request, onOK, completion);
}

ZEncryptAES::ZEncryptAES()
    : PasswordCipherCommand(QStringLiteral("Encrypt"), QStringLiteral("Enter encryption password:"),
                            Direction::Encrypt) {}

ZDecryptAES::ZDecryptAES()
    : PasswordCipherCommand(QStringLiteral("Decrypt"), QStringLiteral("Enter decryption password:"),
                            Direction::Decrypt) {}

}  // namespace scrivloom
