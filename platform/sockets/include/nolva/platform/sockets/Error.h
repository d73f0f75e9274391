// Error numbers of the socket layer: the Windows Sockets (and Win32) numbers that the kit logs and tests,
// one errno-to-number table, and the per-thread "last error" that every failing call of the layer sets.
//
// Contract:
// - Every function of this layer that fails sets the calling thread's last error to one of the numbers
//   below and returns its failure value (false, -1, kInvalidSocket, ...). Read LastError() right after
//   the failed call; a call that succeeds may leave an older value in place.
// - errno values are translated only by ErrorFromErrno (one table, in Error.cpp); getaddrinfo's EAI_*
//   codes only by ErrorFromResolver. An errno the table does not know becomes kSystemCallFailure.
// - The last error is thread-local: a value set on one thread is never seen by another.
#pragma once

#include <cstdint>

namespace nolva::platform::sockets
{

namespace error
{
// Win32 numbers used by the completion port and by argument checks.
inline constexpr std::int32_t kSuccess = 0;
inline constexpr std::int32_t kInvalidHandle = 6;      // the port is closed or was never opened
inline constexpr std::int32_t kNotEnoughMemory = 8;    // an allocation failed
inline constexpr std::int32_t kInvalidParameter = 87;  // an argument the layer checks itself is wrong
inline constexpr std::int32_t kWaitTimeout = 258;      // a dequeue found nothing before its time-out
inline constexpr std::int32_t kOperationAborted = 995; // the operation was cancelled or its socket closed
inline constexpr std::int32_t kIoIncomplete = 996;     // the operation is still pending
inline constexpr std::int32_t kIoPending = 997;        // the operation was started and will complete later
inline constexpr std::int32_t kNotFound = 1168;        // a cancel found no pending operation to cancel

// Windows Sockets numbers (WSAE...).
inline constexpr std::int32_t kInterrupted = 10004;
inline constexpr std::int32_t kBadHandle = 10009;
inline constexpr std::int32_t kAccessDenied = 10013;
inline constexpr std::int32_t kFault = 10014;
inline constexpr std::int32_t kInvalidArgument = 10022;
inline constexpr std::int32_t kTooManyOpenSockets = 10024;
inline constexpr std::int32_t kWouldBlock = 10035;
inline constexpr std::int32_t kInProgress = 10036;
inline constexpr std::int32_t kAlready = 10037;
inline constexpr std::int32_t kNotSocket = 10038;
inline constexpr std::int32_t kDestinationRequired = 10039;
inline constexpr std::int32_t kMessageTooLong = 10040;
inline constexpr std::int32_t kProtocolType = 10041;
inline constexpr std::int32_t kNoProtocolOption = 10042;
inline constexpr std::int32_t kProtocolNotSupported = 10043;
inline constexpr std::int32_t kSocketTypeNotSupported = 10044;
inline constexpr std::int32_t kOperationNotSupported = 10045;
inline constexpr std::int32_t kProtocolFamilyNotSupported = 10046;
inline constexpr std::int32_t kAddressFamilyNotSupported = 10047;
inline constexpr std::int32_t kAddressInUse = 10048;
inline constexpr std::int32_t kAddressNotAvailable = 10049;
inline constexpr std::int32_t kNetworkDown = 10050;
inline constexpr std::int32_t kNetworkUnreachable = 10051;
inline constexpr std::int32_t kNetworkReset = 10052;
inline constexpr std::int32_t kConnectionAborted = 10053;
inline constexpr std::int32_t kConnectionReset = 10054;
inline constexpr std::int32_t kNoBufferSpace = 10055;
inline constexpr std::int32_t kIsConnected = 10056;
inline constexpr std::int32_t kNotConnected = 10057;
inline constexpr std::int32_t kShutdown = 10058;
inline constexpr std::int32_t kTooManyReferences = 10059;
inline constexpr std::int32_t kTimedOut = 10060;
inline constexpr std::int32_t kConnectionRefused = 10061;
inline constexpr std::int32_t kLoop = 10062;
inline constexpr std::int32_t kNameTooLong = 10063;
inline constexpr std::int32_t kHostDown = 10064;
inline constexpr std::int32_t kHostUnreachable = 10065;
inline constexpr std::int32_t kProcessLimit = 10067;
inline constexpr std::int32_t kQuota = 10069;
inline constexpr std::int32_t kStale = 10070;
inline constexpr std::int32_t kVersionNotSupported = 10092;
inline constexpr std::int32_t kNotInitialised = 10093;
inline constexpr std::int32_t kSystemCallFailure = 10107;
inline constexpr std::int32_t kTypeNotFound = 10109;
inline constexpr std::int32_t kHostNotFound = 11001;
inline constexpr std::int32_t kTryAgain = 11002;
inline constexpr std::int32_t kNoRecovery = 11003;
inline constexpr std::int32_t kNoData = 11004;
} // namespace error

// The number for an errno value (0 for 0). Unknown values give kSystemCallFailure.
std::int32_t ErrorFromErrno(int errnoValue);

// The number for a getaddrinfo result (0 for 0). EAI_SYSTEM is translated through errno as it stands.
std::int32_t ErrorFromResolver(int eaiCode);

// The calling thread's last error (0 before the first failure on that thread).
std::int32_t LastError();
void SetLastError(std::int32_t error);

// Sets the last error from errno (through ErrorFromErrno) and returns the number.
std::int32_t SetLastErrorFromErrno();

// True for would-block (10035) and in-progress (10036): the call did not fail, it has not finished yet.
bool IsWouldBlock(std::int32_t error);

// A short English text for a log line ("connection reset"); "unknown error" for numbers not listed above.
const char* ErrorText(std::int32_t error);

} // namespace nolva::platform::sockets
