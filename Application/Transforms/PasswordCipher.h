#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <optional>

namespace scrivloom {

// Password-based AES-128-CBC in the salted, Base64-armoured form that the
// common command-line cipher tool writes and reads by default: the bytes
// "Salted__", an 8-byte salt and the ciphertext, with key and IV derived from
// the password and salt by one round of the classic SHA-256 key derivation,
// PKCS#7 padding, and Base64 in lines of 64 characters.

using PasswordSalt = std::array<unsigned char, 8>;

// The armoured ciphertext of `plaintext`, lines joined by "\n" and no line
// break at the end. The salt is random. Nothing when the cipher library fails.
std::optional<QByteArray> encryptWithPassword(QByteArrayView plaintext, QByteArrayView password);
// The same with a given salt (the output is then fully determined).
std::optional<QByteArray> encryptWithPassword(QByteArrayView plaintext, QByteArrayView password,
                                              const PasswordSalt& salt);

// The plaintext of armoured ciphertext; white space anywhere in the armour is
// ignored. Nothing for armour that is not Base64, lacks the salt header or a
// whole number of blocks, or whose padding does not check out, which is what a
// wrong password almost always gives.
std::optional<QByteArray> decryptWithPassword(QByteArrayView armoured, QByteArrayView password);

}  // namespace scrivloom
