// The errno and resolver tables, the per-thread last error and the error texts.
#include "nolva/platform/sockets/Error.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <netdb.h>
#include <string>
#include <thread>

namespace nolva::platform::sockets
{
namespace
{

// Pins the numbers that host errno values and getaddrinfo results are turned into, and the
// per-thread slot that holds the last one. Two row arrays feed loops that pass one row at a time
// to ErrorFromErrno or ErrorFromResolver, so covering another mapping takes only another row. The
// other tests set errno or the slot themselves and read the outcome through LastError, or pass
// codes straight to IsWouldBlock and ErrorText.
struct ErrnoCase
{
    const char* name;
    int errnoValue;
    std::int32_t expected;
};

// Several inputs share one result, so the mapping can't be reversed: ENOTSOCK and EBADF both give
// 10038, ENOBUFS and ENOMEM both 10055. EIO stands for errno values without an entry; they must
// fall back to 10107, since 0 would read as success.
const ErrnoCase kErrnoCases[] = {
    {"none", 0, 0},
    {"EWOULDBLOCK", EWOULDBLOCK, 10035},
    {"EAGAIN", EAGAIN, 10035},
    {"EINPROGRESS", EINPROGRESS, 10036},
    {"EALREADY", EALREADY, 10037},
    {"ENOTSOCK", ENOTSOCK, 10038},
    {"EBADF", EBADF, 10038},
    {"EDESTADDRREQ", EDESTADDRREQ, 10039},
    {"EMSGSIZE", EMSGSIZE, 10040},
    {"EPROTOTYPE", EPROTOTYPE, 10041},
    {"ENOPROTOOPT", ENOPROTOOPT, 10042},
    {"EPROTONOSUPPORT", EPROTONOSUPPORT, 10043},
    {"ESOCKTNOSUPPORT", ESOCKTNOSUPPORT, 10044},
    {"EOPNOTSUPP", EOPNOTSUPP, 10045},
    {"EPFNOSUPPORT", EPFNOSUPPORT, 10046},
    {"EAFNOSUPPORT", EAFNOSUPPORT, 10047},
    {"EADDRINUSE", EADDRINUSE, 10048},
    {"EADDRNOTAVAIL", EADDRNOTAVAIL, 10049},
    {"ENETDOWN", ENETDOWN, 10050},
    {"ENETUNREACH", ENETUNREACH, 10051},
    {"ENETRESET", ENETRESET, 10052},
    {"ECONNABORTED", ECONNABORTED, 10053},
    {"ECONNRESET", ECONNRESET, 10054},
    {"ENOBUFS", ENOBUFS, 10055},
    {"ENOMEM", ENOMEM, 10055},
    {"EISCONN", EISCONN, 10056},
    {"ENOTCONN", ENOTCONN, 10057},
    {"ESHUTDOWN", ESHUTDOWN, 10058},
    {"EPIPE", EPIPE, 10058},
    {"ETIMEDOUT", ETIMEDOUT, 10060},
    {"ECONNREFUSED", ECONNREFUSED, 10061},
    {"EHOSTDOWN", EHOSTDOWN, 10064},
    {"EHOSTUNREACH", EHOSTUNREACH, 10065},
    {"EINTR", EINTR, 10004},
    {"EACCES", EACCES, 10013},
    {"EFAULT", EFAULT, 10014},
    {"EINVAL", EINVAL, 10022},
    {"EMFILE", EMFILE, 10024},
    {"unknown (EIO)", EIO, 10107},
};

TEST(PlatformSocketErrorTest, ErrnoTable)
{
    for (const ErrnoCase& row : kErrnoCases)
    {
        // EXPECT_EQ lets the loop go on after a mismatch, so the row name is needed to tell which
        // entry failed.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ErrorFromErrno(row.errnoValue), row.expected);
    }
}

struct ResolverCase
{
    const char* name;
    int code;
    std::int32_t expected;
};

// Some rows reuse socket codes: EAI_BADFLAGS gives 10022, as EINVAL does. EAI_MEMORY gives 8, not
// the 10055 that ENOMEM gets.
const ResolverCase kResolverCases[] = {
    {"success", 0, 0},
    {"EAI_NONAME", EAI_NONAME, 11001},
    {"EAI_AGAIN", EAI_AGAIN, 11002},
    {"EAI_FAIL", EAI_FAIL, 11003},
    {"EAI_NODATA", EAI_NODATA, 11004},
    {"EAI_FAMILY", EAI_FAMILY, 10047},
    {"EAI_SOCKTYPE", EAI_SOCKTYPE, 10044},
    {"EAI_SERVICE", EAI_SERVICE, 10109},
    {"EAI_BADFLAGS", EAI_BADFLAGS, 10022},
    {"EAI_MEMORY", EAI_MEMORY, 8},
};

TEST(PlatformSocketErrorTest, ResolverTable)
{
    for (const ResolverCase& row : kResolverCases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ErrorFromResolver(row.code), row.expected);
    }
}

TEST(PlatformSocketErrorTest, ResolverSystemErrorGoesThroughErrno)
{
    // EAI_SYSTEM means that the cause is in errno, so errno is set directly before the call, with
    // nothing between that could overwrite it.
    errno = ECONNREFUSED;
    EXPECT_EQ(ErrorFromResolver(EAI_SYSTEM), 10061);
}

TEST(PlatformSocketErrorTest, ConstantsHaveTheirWindowsValues)
{
    EXPECT_EQ(error::kWouldBlock, 10035);
    EXPECT_EQ(error::kInProgress, 10036);
    EXPECT_EQ(error::kConnectionReset, 10054);
    EXPECT_EQ(error::kHostNotFound, 11001);
    EXPECT_EQ(error::kIoPending, 997);
    EXPECT_EQ(error::kOperationAborted, 995);
    EXPECT_EQ(error::kWaitTimeout, 258);
    EXPECT_EQ(error::kInvalidParameter, 87);
}

TEST(PlatformSocketErrorTest, LastErrorIsPerThread)
{
    SetLastError(10054);
    // Starts at a value other than the expected 0, so the check fails if the lambda never stores
    // its reading.
    std::int32_t seenOnOtherThread = -1;
    std::thread other(
        [&]
        {
            seenOnOtherThread = LastError();
            SetLastError(10061);
        });
    // The join must come before the checks: it makes the other thread's write visible here and
    // ensures its 10061 was set before this thread confirms that 10054 is still in place.
    other.join();
    EXPECT_EQ(seenOnOtherThread, 0);
    EXPECT_EQ(LastError(), 10054);
}

TEST(PlatformSocketErrorTest, SetLastErrorFromErrnoUsesTheTable)
{
    errno = EADDRINUSE;
    // The converted code is both returned and stored, and the two have to agree.
    EXPECT_EQ(SetLastErrorFromErrno(), 10048);
    EXPECT_EQ(LastError(), 10048);
}

TEST(PlatformSocketErrorTest, WouldBlockIsWouldBlockAndInProgressOnly)
{
    EXPECT_TRUE(IsWouldBlock(10035));
    EXPECT_TRUE(IsWouldBlock(10036));
    // EALREADY's code, 10037, stays out although it sits right next to the two accepted values.
    EXPECT_FALSE(IsWouldBlock(10037));
    EXPECT_FALSE(IsWouldBlock(997));
    EXPECT_FALSE(IsWouldBlock(0));
}

TEST(PlatformSocketErrorTest, Texts)
{
    EXPECT_EQ(std::string(ErrorText(10054)), "connection reset");
    EXPECT_EQ(std::string(ErrorText(995)), "operation aborted");
    EXPECT_EQ(std::string(ErrorText(123456)), "unknown error");
}

} // namespace
} // namespace nolva::platform::sockets
