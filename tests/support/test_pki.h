#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <openssl/evp.h>
#include <openssl/x509.h>

// Certificates made at run time with OpenSSL, so no key material lives in the repository.
namespace test_support {

struct KeyDeleter { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
struct X509Deleter { void operator()(X509* x) const { X509_free(x); } };
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using X509Ptr = std::unique_ptr<X509, X509Deleter>;

struct CertifiedKey {
    X509Ptr cert;
    KeyPtr key;
    std::string certPem() const;
    std::string keyPem() const;
};

struct CertificateRequest {
    std::string commonName;
    std::string organization = "Quelvo Testes";
    std::chrono::hours validFrom{-24};   // relative to now
    std::chrono::hours validFor{24 * 365};
    bool isCa = false;
    bool serverUsage = false;            // adds 127.0.0.1 and localhost as subject alternative names
    bool clientUsage = false;
};

// A certificate authority that signs the other test certificates.
class TestCa {
public:
    explicit TestCa(const std::string& name = "Quelvo Test CA");
    const CertifiedKey& root() const { return root_; }
    std::string certPem() const { return root_.certPem(); }
    CertifiedKey issue(const CertificateRequest& request) const;
    CertifiedKey serverCertificate() const;   // for 127.0.0.1 and localhost
    CertifiedKey clientCertificate(const std::string& cn = "Cliente Teste") const;

private:
    CertifiedKey root_;
};

// An "A1" certificate as a company holds it: PKCS#12 bytes protected by a password, the
// subject's common name "<razao social>:<CNPJ>".
struct A1Options {
    std::string razaoSocial = "EMPRESA TESTE LTDA";
    std::string cnpj = "11222333000181";
    std::string password = "1234";
    bool expired = false;
    bool legacy = false;   // RC2 and 3DES with SHA-1, as files exported by older tools
};
std::string makeA1Pkcs12(const TestCa& ca, const A1Options& options = {});

// The process-wide CA most tests share (one key generation per test process).
const TestCa& sharedCa();

}  // namespace test_support
