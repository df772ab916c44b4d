/*
 * Makes RSA keys and X.509 certificates in memory and hands them out as PEM text or PKCS#12 bytes.
 * A TestCa builds a self-signed root in its constructor and signs each certificate it issues with
 * that root's key. The server, client and A1 variants only fill in a request, and makeCertificate
 * does the building for all of them, the root included. Smart pointers own the keys and
 * certificates, while bytes leave through memory BIOs that are copied into strings.
 */
#include "test_pki.h"

#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

namespace test_support {
namespace {

struct BioDeleter { void operator()(BIO* b) const { BIO_free(b); } };

void check(bool ok, const char* what)
{
    if (!ok) throw std::runtime_error(std::string("OpenSSL failed: ") + what);
}

// Copies by length, not up to a zero byte, because PKCS#12 output is binary. The memory belongs to
// the BIO, so the copy must be made while it is alive.
std::string bioText(BIO* bio)
{
    BUF_MEM* mem = nullptr;
    BIO_get_mem_ptr(bio, &mem);
    return std::string(mem->data, mem->length);
}

KeyPtr newKey()
{
    KeyPtr key(EVP_RSA_gen(2048));
    check(key != nullptr, "EVP_RSA_gen");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "X509V3_EXT_conf_nid");
    // X509_add_ext stores its own copy, so the local extension is still ours to free; -1 appends
    // it at the end.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A null issuer means self-signed: the certificate takes its own subject as issuer and signs with
// its own key.
CertifiedKey makeCertificate(const CertificateRequest& req, const CertifiedKey* issuer)
{
    // Shared by all CAs in the process: the first certificate gets 1001, the next 1002.
    static long serial = 1000;
    CertifiedKey out;
    out.key = newKey();
    out.cert.reset(X509_new());
    X509* cert = out.cert.get();
    // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), ++serial);
    // Both limits are offsets from now. With the defaults, validity starts 24 hours ago and ends
    // 364 days ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert),
                    std::chrono::duration_cast<std::chrono::seconds>(req.validFrom).count());
    X509_gmtime_adj(X509_getm_notAfter(cert),
                    std::chrono::duration_cast<std::chrono::seconds>(req.validFrom + req.validFor).count());
    X509_set_pubkey(cert, out.key.get());
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("BR"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(req.organization.c_str()), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(req.commonName.c_str()), -1, -1, 0);
    X509* issuerCert = issuer ? issuer->cert.get() : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(issuerCert));

    // The hash is taken from the public key, so the key must be set before this. Certificates
    // issued later copy the root's identifier into their authority key identifier.
    addExtension(cert, issuerCert, NID_subject_key_identifier, "hash");
    if (req.isCa) {
        addExtension(cert, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert, issuerCert, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert, issuerCert, NID_authority_key_identifier, "keyid");
        addExtension(cert, issuerCert, NID_key_usage, "critical,digitalSignature,keyEncipherment,nonRepudiation");
        std::string eku;
        if (req.serverUsage) eku = "serverAuth";
        // Both usages give "serverAuth,clientAuth" and client alone gives "clientAuth"; with
        // neither, the extension is left out.
        if (req.clientUsage) eku += eku.empty() ? "clientAuth" : ",clientAuth";
        if (!eku.empty()) addExtension(cert, issuerCert, NID_ext_key_usage, eku.c_str());
        if (req.serverUsage) addExtension(cert, issuerCert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    }
    EVP_PKEY* signer = issuer ? issuer->key.get() : out.key.get();
    // Signing comes last because the signature covers every field and extension set above.
    // X509_sign returns the signature's size, or zero on failure.
    check(X509_sign(cert, signer, EVP_sha256()) > 0, "X509_sign");
    return out;
}

}  // namespace

std::string CertifiedKey::certPem() const
{
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert.get());
    return bioText(bio.get());
}

std::string CertifiedKey::keyPem() const
{
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
    // No cipher or password is passed, so the key is written unencrypted.
    PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    return bioText(bio.get());
}

TestCa::TestCa(const std::string& name)
{
    CertificateRequest req;
    req.commonName = name;
    req.isCa = true;
    req.validFor = std::chrono::hours(24 * 3650);
    root_ = makeCertificate(req, nullptr);
}

CertifiedKey TestCa::issue(const CertificateRequest& request) const { return makeCertificate(request, &root_); }

CertifiedKey TestCa::serverCertificate() const
{
    CertificateRequest req;
    req.commonName = "localhost";
    req.serverUsage = true;
    return issue(req);
}

CertifiedKey TestCa::clientCertificate(const std::string& cn) const
{
    CertificateRequest req;
    req.commonName = cn;
    req.clientUsage = true;
    return issue(req);
}

std::string makeA1Pkcs12(const TestCa& ca, const A1Options& options)
{
    CertificateRequest req;
    req.commonName = options.razaoSocial + ":" + options.cnpj;
    req.organization = "ICP-Brasil";
    req.clientUsage = true;
    // Starts 400 days ago and lasts 365, so it ended 35 days ago.
    if (options.expired) {
        req.validFrom = std::chrono::hours(-24 * 400);
        req.validFor = std::chrono::hours(24 * 365);
    }
    CertifiedKey leaf = ca.issue(req);

    STACK_OF(X509)* chain = sk_X509_new_null();
    // The stack only borrows the root's pointer. That is why sk_X509_free below releases the stack
    // alone and leaves the certificate to the CA.
    sk_X509_push(chain, ca.root().cert.get());
    if (options.legacy) {
        // RC2 lives in OpenSSL 3's legacy provider.
        static OSSL_PROVIDER* legacyProvider = OSSL_PROVIDER_load(nullptr, "legacy");
        // Loading a provider explicitly turns off the automatic fallback to the default one, so it
        // must be loaded too. The statics load each once and keep it for the life of the process.
        static OSSL_PROVIDER* defaultProvider = OSSL_PROVIDER_load(nullptr, "default");
        check(legacyProvider && defaultProvider, "OSSL_PROVIDER_load");
    }
    // Zero lets OpenSSL choose its own default encryption.
    const int keyPbe = options.legacy ? NID_pbe_WithSHA1And3_Key_TripleDES_CBC : 0;
    const int certPbe = options.legacy ? NID_pbe_WithSHA1And40BitRC2_CBC : 0;
    PKCS12* p12 = PKCS12_create(options.password.c_str(), req.commonName.c_str(), leaf.key.get(),
                                leaf.cert.get(), chain, keyPbe, certPbe, 0, 0, 0);
    sk_X509_free(chain);
    check(p12 != nullptr, "PKCS12_create");
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
    i2d_PKCS12_bio(bio.get(), p12);
    PKCS12_free(p12);
    return bioText(bio.get());
}

const TestCa& sharedCa()
{
    // Built on the first call and reused afterwards, so certificates from separate tests chain to
    // the same root.
    static const TestCa ca;
    return ca;
}

}  // namespace test_support
