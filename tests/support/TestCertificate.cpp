/*
 * Makes a certificate and key for tests by running the openssl command once from the constructor,
 * so both files exist in the given folder before a server reads them.
 */
#include "tests/support/TestCertificate.h"

#include "Platform/Foundation/Process.h"

namespace support {

TestCertificate::TestCertificate(const TempDir& dir)
    : certificateFile((dir / "certificate.pem").string()), keyFile((dir / "key.pem").string()) {
    const auto result =
        platform::runProcess("/usr/bin/openssl",
                             {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                              "-nodes", "-keyout", keyFile, "-out", certificateFile, "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost", "-days", "1"},
                             "");
    // An openssl that could not start, or that exits nonzero, leaves `made` false.
    made = result && result->status == 0;
}

}  // namespace support
