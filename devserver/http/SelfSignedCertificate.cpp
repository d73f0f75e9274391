/*
 * Makes a P-256 key and an X.509 certificate signed by that same key, both returned as PEM text,
 * and stores such text in an owner-only file. MakeSelfSignedCertificate fills in the certificate,
 * signs it, then has OpenSSL write key and certificate into two memory BIOs, whose contents TextOf
 * copies out. The unique_ptr aliases free the OpenSSL objects on each early return, so a failed
 * step yields nothing and leaks nothing.
 */
#include "devserver/http/SelfSignedCertificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace nolva::devserver
{

namespace
{

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

// A peer refuses a certificate before its start time; this lets one whose clock runs up to a
// minute behind accept a fresh one.
constexpr long kBackdateSeconds = 60;

// The BIO owns the bytes that data points to, so they are copied out before it is freed. An empty
// BIO counts as a failure.
std::optional<std::string> TextOf(BIO* bio)
{
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    if (length <= 0 || data == nullptr)
    {
        return std::nullopt;
    }
    return std::string(data, static_cast<std::size_t>(length));
}

bool AddExtension(X509* certificate, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr)
    {
        return false;
    }
    // X509_add_ext stores a copy, so the extension is freed here whether or not it was added.
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

} // namespace

std::optional<PemKeyAndCertificate> MakeSelfSignedCertificate(const std::string& subjectAltName,
                                                              std::int64_t lifetimeSeconds)
{
    Key key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    Certificate certificate(X509_new(), &X509_free);
    if (key == nullptr || certificate == nullptr || lifetimeSeconds <= 0)
    {
        return std::nullopt;
    }
    X509* x = certificate.get();
    X509_NAME* name = X509_get_subject_name(x);
    // The order matters: the issuer is copied from the subject name once the CN is in it, and the
    // signature comes last because it covers the other fields. Version 2 means v3, as the field
    // counts from zero. With the default lifetime of 86400 seconds the validity spans 86460,
    // backdating included.
    const bool built =
        X509_set_version(x, 2) == 1 && ASN1_INTEGER_set(X509_get_serialNumber(x), 1) == 1 &&
        X509_gmtime_adj(X509_getm_notBefore(x), -kBackdateSeconds) != nullptr &&
        X509_gmtime_adj(X509_getm_notAfter(x), static_cast<long>(lifetimeSeconds)) != nullptr &&
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("nolva devserver"), -1, -1,
                                   0) == 1 &&
        X509_set_issuer_name(x, name) == 1 && X509_set_pubkey(x, key.get()) == 1 &&
        AddExtension(x, NID_subject_alt_name, subjectAltName.c_str()) &&
        AddExtension(x, NID_basic_constraints, "critical,CA:TRUE") &&
        X509_sign(x, key.get(), EVP_sha256()) > 0;
    if (!built)
    {
        return std::nullopt;
    }
    Bio keyBio(BIO_new(BIO_s_mem()), &BIO_free);
    Bio certificateBio(BIO_new(BIO_s_mem()), &BIO_free);
    if (keyBio == nullptr || certificateBio == nullptr ||
        PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_bio_X509(certificateBio.get(), x) != 1)
    {
        return std::nullopt;
    }
    std::optional<std::string> keyText = TextOf(keyBio.get());
    std::optional<std::string> certificateText = TextOf(certificateBio.get());
    if (!keyText || !certificateText)
    {
        return std::nullopt;
    }
    return PemKeyAndCertificate{std::move(*keyText), std::move(*certificateText)};
}

bool WritePemFile(const std::string& path, const std::string& pem)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    // An existing file keeps its mode through O_TRUNC: narrowed here too.
    if (fd < 0 || ::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
    {
        if (fd >= 0)
        {
            ::close(fd);
        }
        return false;
    }
    std::size_t written = 0;
    // write may take fewer bytes than offered, so each round goes on from where the last one
    // stopped.
    while (written < pem.size())
    {
        const ssize_t n = ::write(fd, pem.data() + written, pem.size() - written);
        if (n <= 0)
        {
            ::close(fd);
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0;
}

} // namespace nolva::devserver
