/*
 * Turns bytes into base64url text through a chain of two OpenSSL BIOs and computes the two digests
 * through OpenSSL's one-shot calls. The encoder lets OpenSSL produce standard base64, then strips
 * the tail with TrimRight and swaps the two characters that differ. No function keeps state
 * between calls, and failure shows as empty text or a null pointer.
 */
#include "client/core/util/TokenEncoding.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace nolva::client::core::util
{
namespace
{

// Frees the whole chain from its head, so one owner covers both the filter and the memory BIO.
struct BioChainDeleter
{
    void operator()(BIO* bio) const { BIO_free_all(bio); }
};

} // namespace

std::string Base64UrlEncode(const std::uint8_t* data, std::int32_t length)
{
    if (length <= 0 || data == nullptr)
    {
        return {};
    }
    BIO* filter = BIO_new(BIO_f_base64());
    if (filter == nullptr)
    {
        return {};
    }
    BIO* memory = BIO_new(BIO_s_mem());
    if (memory == nullptr)
    {
        // The two BIOs are not linked yet, so the filter has to be freed by hand here.
        BIO_free(filter);
        return {};
    }
    BIO_set_flags(filter, BIO_FLAGS_BASE64_NO_NL);
    const std::unique_ptr<BIO, BioChainDeleter> chain(BIO_push(filter, memory));
    while (BIO_write(chain.get(), data, length) <= 0)
    {
        if (!BIO_should_retry(chain.get()))
        {
            break;
        }
    }
    // The flush writes out the last incomplete group of three bytes; without it the end of the
    // text would be missing.
    if (BIO_flush(chain.get()) != 1)
    {
        return {};
    }
    char* contents = nullptr;
    const long size = BIO_get_mem_data(memory, &contents);
    if (size <= 0 || contents == nullptr)
    {
        return {};
    }
    // The characters belong to the memory BIO, so they are copied before the chain is freed on
    // return.
    std::string text(contents, static_cast<std::size_t>(size));
    // The single byte 0xFF arrives as "/w==", is trimmed to "/w" and ends as "_w".
    TrimRight(text, [](char c) { return c == '=' || std::isspace(static_cast<unsigned char>(c)) != 0; });
    std::replace(text.begin(), text.end(), '+', '-');
    std::replace(text.begin(), text.end(), '/', '_');
    return text;
}

std::uint8_t* ComputeHmacSha256(const std::uint8_t* key, std::int32_t keyLength, const std::uint8_t* data,
                                std::uint64_t dataLength, std::uint8_t* output, std::uint64_t* outputLength)
{
    // A null pointer passes only with a zero length. Null output is refused because HMAC would
    // then write to a static array of its own.
    if (output == nullptr || outputLength == nullptr || keyLength < 0 || (key == nullptr && keyLength > 0) ||
        (data == nullptr && dataLength > 0))
    {
        return nullptr;
    }
    // OpenSSL refuses a null key even when it is empty.
    static const std::uint8_t kNoBytes = 0;
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key != nullptr ? key : &kNoBytes, keyLength, data != nullptr ? data : &kNoBytes,
             static_cast<std::size_t>(dataLength), output, &length) == nullptr)
    {
        return nullptr;
    }
    *outputLength = length;
    return output;
}

std::uint8_t* ComputeSha512(const std::uint8_t* data, std::uint64_t length, std::uint8_t* output)
{
    if (output == nullptr || (data == nullptr && length > 0))
    {
        return nullptr;
    }
    static const std::uint8_t kNoBytes = 0;
    return SHA512(data != nullptr ? data : &kNoBytes, static_cast<std::size_t>(length), output);
}

void TrimRight(std::string& text, const std::function<bool(char)>& predicate)
{
    // The end moves left past accepted characters: "ab==" goes from 4 to 2. If all are accepted it
    // reaches 0 and the text becomes empty.
    std::size_t end = text.size();
    while (end > 0 && predicate(text[end - 1]))
    {
        --end;
    }
    text.erase(end);
}

} // namespace nolva::client::core::util
