// The one place where errno values and getaddrinfo codes become the layer's error numbers.
#include "nolva/platform/sockets/Error.h"

#include <cerrno>
#include <netdb.h>

namespace nolva::platform::sockets
{

namespace
{

// Turns system error codes into the layer's numbers, keeps the last one for each thread and gives
// it a text for logs. Two constant tables drive this: one pairs errno values with numbers, the
// other pairs numbers with texts, and both are searched from the top until a row matches. Resolver
// codes go through a switch instead, which falls back on the errno table when the resolver blames
// the system. The only mutable state is the thread-local last error, so no locking is needed. Code
// that translates errno must run before another call can overwrite it.
struct ErrnoRow
{
    int errnoValue;
    std::int32_t error;
};

// EAGAIN == EWOULDBLOCK and EOPNOTSUPP == ENOTSUP on Linux; each is listed once.
static_assert(EAGAIN == EWOULDBLOCK);
// If these values differed, ENOTSUP would have no row below and would come out as
// kSystemCallFailure; the build stops instead.
static_assert(EOPNOTSUPP == ENOTSUP);

// Several errno values share a number, so the mapping cannot be reversed: EACCES and EPERM both
// give 10013, ENOBUFS and ENOMEM both give 10055. The first matching row wins, so a second row for
// the same errno would have no effect.
constexpr ErrnoRow kErrnoTable[] = {
    {EINTR, error::kInterrupted},
    {EBADF, error::kNotSocket}, // Windows reports a handle that is no socket as "not a socket"
    {EACCES, error::kAccessDenied},
    {EPERM, error::kAccessDenied},
    {EFAULT, error::kFault},
    {EINVAL, error::kInvalidArgument},
    {EMFILE, error::kTooManyOpenSockets},
    {ENFILE, error::kTooManyOpenSockets},
    {EAGAIN, error::kWouldBlock},
    {EINPROGRESS, error::kInProgress},
    {EALREADY, error::kAlready},
    {ENOTSOCK, error::kNotSocket},
    {EDESTADDRREQ, error::kDestinationRequired},
    {EMSGSIZE, error::kMessageTooLong},
    {EPROTOTYPE, error::kProtocolType},
    {ENOPROTOOPT, error::kNoProtocolOption},
    {EPROTONOSUPPORT, error::kProtocolNotSupported},
    {ESOCKTNOSUPPORT, error::kSocketTypeNotSupported},
    {EOPNOTSUPP, error::kOperationNotSupported},
    {EPFNOSUPPORT, error::kProtocolFamilyNotSupported},
    {EAFNOSUPPORT, error::kAddressFamilyNotSupported},
    {EADDRINUSE, error::kAddressInUse},
    {EADDRNOTAVAIL, error::kAddressNotAvailable},
    {ENETDOWN, error::kNetworkDown},
    {ENETUNREACH, error::kNetworkUnreachable},
    {ENETRESET, error::kNetworkReset},
    {ECONNABORTED, error::kConnectionAborted},
    {ECONNRESET, error::kConnectionReset},
    {ENOBUFS, error::kNoBufferSpace},
    {ENOMEM, error::kNoBufferSpace},
    {EISCONN, error::kIsConnected},
    {ENOTCONN, error::kNotConnected},
    {ESHUTDOWN, error::kShutdown},
    {EPIPE, error::kShutdown}, // sending after the write side is shut down, locally or by a reset
    {ETOOMANYREFS, error::kTooManyReferences},
    {ETIMEDOUT, error::kTimedOut},
    {ECONNREFUSED, error::kConnectionRefused},
    {ELOOP, error::kLoop},
    {ENAMETOOLONG, error::kNameTooLong},
    {EHOSTDOWN, error::kHostDown},
    {EHOSTUNREACH, error::kHostUnreachable},
    {EUSERS, error::kProcessLimit},
    {EDQUOT, error::kQuota},
    {ESTALE, error::kStale},
};

// The text points to a string literal, so the pointer ErrorText hands out stays valid for the
// whole run and must not be freed.
struct TextRow
{
    std::int32_t error;
    const char* text;
};

// Has a row for each constant in Error.h. A constant added there without a row here is logged as
// "unknown error".
constexpr TextRow kTextTable[] = {
    {error::kSuccess, "success"},
    {error::kInvalidHandle, "invalid handle"},
    {error::kNotEnoughMemory, "not enough memory"},
    {error::kInvalidParameter, "invalid parameter"},
    {error::kWaitTimeout, "wait timed out"},
    {error::kOperationAborted, "operation aborted"},
    {error::kIoIncomplete, "operation incomplete"},
    {error::kIoPending, "operation pending"},
    {error::kNotFound, "no such operation"},
    {error::kInterrupted, "interrupted"},
    {error::kBadHandle, "bad handle"},
    {error::kAccessDenied, "access denied"},
    {error::kFault, "bad address"},
    {error::kInvalidArgument, "invalid argument"},
    {error::kTooManyOpenSockets, "too many open sockets"},
    {error::kWouldBlock, "would block"},
    {error::kInProgress, "in progress"},
    {error::kAlready, "already in progress"},
    {error::kNotSocket, "not a socket"},
    {error::kDestinationRequired, "destination address required"},
    {error::kMessageTooLong, "message too long"},
    {error::kProtocolType, "wrong protocol type"},
    {error::kNoProtocolOption, "bad protocol option"},
    {error::kProtocolNotSupported, "protocol not supported"},
    {error::kSocketTypeNotSupported, "socket type not supported"},
    {error::kOperationNotSupported, "operation not supported"},
    {error::kProtocolFamilyNotSupported, "protocol family not supported"},
    {error::kAddressFamilyNotSupported, "address family not supported"},
    {error::kAddressInUse, "address in use"},
    {error::kAddressNotAvailable, "address not available"},
    {error::kNetworkDown, "network down"},
    {error::kNetworkUnreachable, "network unreachable"},
    {error::kNetworkReset, "network reset"},
    {error::kConnectionAborted, "connection aborted"},
    {error::kConnectionReset, "connection reset"},
    {error::kNoBufferSpace, "no buffer space"},
    {error::kIsConnected, "already connected"},
    {error::kNotConnected, "not connected"},
    {error::kShutdown, "socket shut down"},
    {error::kTooManyReferences, "too many references"},
    {error::kTimedOut, "timed out"},
    {error::kConnectionRefused, "connection refused"},
    {error::kLoop, "too many symbolic links"},
    {error::kNameTooLong, "name too long"},
    {error::kHostDown, "host down"},
    {error::kHostUnreachable, "host unreachable"},
    {error::kProcessLimit, "too many processes"},
    {error::kQuota, "quota exceeded"},
    {error::kStale, "stale handle"},
    {error::kVersionNotSupported, "version not supported"},
    {error::kNotInitialised, "not initialised"},
    {error::kSystemCallFailure, "system call failure"},
    {error::kTypeNotFound, "service type not found"},
    {error::kHostNotFound, "host not found"},
    {error::kTryAgain, "temporary resolution failure"},
    {error::kNoRecovery, "unrecoverable resolution failure"},
    {error::kNoData, "no address of the requested type"},
};

// Nothing here resets this on success, so it means something only straight after a call that
// reported failure.
thread_local std::int32_t t_lastError = 0;

} // namespace

std::int32_t ErrorFromErrno(int errnoValue)
{
    // Zero has no row in the table; without this check it would come out as kSystemCallFailure
    // (10107) rather than success.
    if (errnoValue == 0)
    {
        return error::kSuccess;
    }
    for (const ErrnoRow& row : kErrnoTable)
    {
        if (row.errnoValue == errnoValue)
        {
            return row.error;
        }
    }
    // For example, EIO has no row, so it ends here as 10107. The original errno is lost at this
    // point.
    return error::kSystemCallFailure;
}

// Running out of memory gives kNotEnoughMemory (8) here, while ENOMEM through the errno table
// gives kNoBufferSpace (10055).
std::int32_t ErrorFromResolver(int eaiCode)
{
    switch (eaiCode)
    {
    case 0: return error::kSuccess;
    case EAI_NONAME: return error::kHostNotFound;
#ifdef EAI_NODATA
    // This code and the next are not in every netdb.h, hence the guards. Both mean that the name
    // exists without a usable address, which is kept apart from kHostNotFound.
    case EAI_NODATA: return error::kNoData;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY: return error::kNoData;
#endif
    case EAI_AGAIN: return error::kTryAgain;
    case EAI_FAIL: return error::kNoRecovery;
    case EAI_FAMILY: return error::kAddressFamilyNotSupported;
    case EAI_SOCKTYPE: return error::kSocketTypeNotSupported;
    case EAI_SERVICE: return error::kTypeNotFound;
    case EAI_BADFLAGS: return error::kInvalidArgument;
    case EAI_MEMORY: return error::kNotEnoughMemory;
    // An errno of 0 must not reach ErrorFromErrno, which would return 0 and make a failed lookup
    // look like a success.
    case EAI_SYSTEM: return errno != 0 ? ErrorFromErrno(errno) : error::kSystemCallFailure;
    // Codes without a case count as permanent failures, so a caller that retries on kTryAgain does
    // not retry them.
    default: return error::kNoRecovery;
    }
}

std::int32_t LastError() { return t_lastError; }

void SetLastError(std::int32_t error) { t_lastError = error; }

// Call it directly after the failed system call. With errno at ECONNRESET it stores and returns
// 10054; with errno at 0 it stores 0, which reads as success.
std::int32_t SetLastErrorFromErrno()
{
    t_lastError = ErrorFromErrno(errno);
    return t_lastError;
}

// EAGAIN arrives here as 10035 and a started connect as 10036. kAlready (10037) and the completion
// port's kIoPending (997) are not included and give false.
bool IsWouldBlock(std::int32_t error) { return error == error::kWouldBlock || error == error::kInProgress; }

// Takes the layer's numbers, not errno values: a raw errno must go through ErrorFromErrno first,
// or it gets a wrong text or none. The last error is left untouched, so logging does not disturb
// it.
const char* ErrorText(std::int32_t error)
{
    for (const TextRow& row : kTextTable)
    {
        if (row.error == error)
        {
            return row.text;
        }
    }
    // Never null, so the result can go straight into a format string argument.
    return "unknown error";
}

} // namespace nolva::platform::sockets
