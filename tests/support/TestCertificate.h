#pragma once

#include <string>

#include "tests/support/TempDir.h"

namespace support {

// A self-signed certificate for "127.0.0.1" (name and address) and its key,
// made in `dir` with the openssl command line, for a LocalHttpServer that speaks
// HTTPS. The certificate is its own authority: a client trusts the server by
// naming `certificateFile` as the one authority it trusts.
struct TestCertificate {
    explicit TestCertificate(const TempDir& dir);

    std::string certificateFile;
    std::string keyFile;
    // False when openssl could not make them.
    bool made = false;
};

}  // namespace support
