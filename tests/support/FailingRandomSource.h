// Stands in for a random source that cannot draw: while one lives, OpenSSL's RAND_bytes fails, so that
// tests reach the paths of code that needs random bytes and gets none. Include it before any other
// OpenSSL header of the test (the replaced interface is a deprecated one).
#pragma once

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/rand.h>

namespace nolva::test
{

class FailingRandomSource
{
public:
    FailingRandomSource() : m_previous(RAND_get_rand_method()) { RAND_set_rand_method(&kFailing); }
    ~FailingRandomSource() { RAND_set_rand_method(m_previous); }
    FailingRandomSource(const FailingRandomSource&) = delete;
    FailingRandomSource& operator=(const FailingRandomSource&) = delete;

private:
    static int Fail(unsigned char*, int) { return 0; }
    static int Status() { return 0; }
    static constexpr RAND_METHOD kFailing = {nullptr, Fail, nullptr, nullptr, Fail, Status};
    const RAND_METHOD* m_previous;
};

} // namespace nolva::test
