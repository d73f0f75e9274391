// The error names and sentences of the client core, in full, with their range bounds, and the global
// formatter list that names a code of any area.
#include "client/core/auth/error/AuthErrorCode.h"
#include "client/core/auth/error/AuthErrorFormatter.h"
#include "client/core/error/CoreErrorFormatters.h"
#include "client/core/error/ErrorFormatterList.h"
#include "client/core/error/StandardErrorCode.h"
#include "client/core/error/StandardErrorFormatter.h"
#include "client/core/session/error/SessionErrorCode.h"
#include "client/core/session/error/SessionErrorFormatter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace nolva::client::core::error
{
namespace
{

// Expected names and sentences are spelled out in tables, one per error area, and checked against
// the formatter of that area. The first test walks each table and then probes codes outside it;
// the second ties the enumerators to their numbers. The last one works on the process-wide list,
// where a code is offered to the registered formatters in order and the first that knows it
// answers. Its steps build on each other, from a list holding one formatter to a list holding
// four, so they cannot be reordered.
struct Row
{
    std::int32_t code;
    const char* name;
    const char* sentence;
};

// Code 0 is a real entry: its sentence is the bare "Unknown error", while a code missing from the
// table gets the number appended, as in "Unknown error: 12".
const std::vector<Row> kStandard = {
    {0, "StandardErrorCode::UnknownError", "Unknown error"},
    {1, "StandardErrorCode::InternalError", "Internal error"},
    {2, "StandardErrorCode::PermissionDenied", "Permission denied"},
    {3, "StandardErrorCode::LockFailed", "Lock failed"},
    {4, "StandardErrorCode::LockTimeout", "Lock timed out"},
    {5, "StandardErrorCode::InstantiationFailed", "Instantiation failed"},
    {6, "StandardErrorCode::NoSuchProperty", "No such property"},
    {7, "StandardErrorCode::InvalidPropertySetting", "Invalid property setting"},
    {8, "StandardErrorCode::IncorrectMessageType", "Incorrect message type"},
    {9, "StandardErrorCode::RequestTimeout", "Request timeout"},
    {10, "StandardErrorCode::ModelNotFound", "Model not found"},
    {11, "StandardErrorCode::ConnectionError", "Connection error"},
};

// The sentences can't be derived from the names: 1013 is NonceGenerationFailed but reads "Failed
// to generate nonce". A new code needs its row here, and the outside value 1017 in the test below
// has to move with the end of the range.
const std::vector<Row> kAuth = {
    {1000, "AuthErrorCode::DuplicateConnectionForSameUid", "Duplicate connection for same uid"},
    {1001, "AuthErrorCode::CouldNotCalculateHash", "Could not calculate hash"},
    {1002, "AuthErrorCode::InvalidCredentialsType", "Invalid credentials type"},
    {1003, "AuthErrorCode::InvalidCredentialsValue", "Invalid credentials value"},
    {1004, "AuthErrorCode::WrongCredentials", "Wrong credentials"},
    {1005, "AuthErrorCode::DuplicateUid", "Duplicate uid"},
    {1006, "AuthErrorCode::UnsupportedLibraryVersion", "Unsupported library version"},
    {1007, "AuthErrorCode::InvalidApplicationIdToken", "Invalid token for applicationId credentials"},
    {1008, "AuthErrorCode::ApplicationIdRequired", "ApplicationId required"},
    {1009, "AuthErrorCode::UserNotFound", "User not found"},
    {1010, "AuthErrorCode::InvalidDigest", "Invalid digest"},
    {1011, "AuthErrorCode::InvalidNonce", "Invalid nonce"},
    {1012, "AuthErrorCode::NonceExpired", "Nonce is expired"},
    {1013, "AuthErrorCode::NonceGenerationFailed", "Failed to generate nonce"},
    {1014, "AuthErrorCode::RegisterFailed", "Register failed"},
    {1015, "AuthErrorCode::TokenAuthorizationRequired", "Token authorization required"},
    {1016, "AuthErrorCode::AuthorizationNotEnabled", "Authorization not enabled"},
};

// Only two codes, so 1999 and 2002 are the nearest ones without a name.
const std::vector<Row> kSession = {
    {2000, "SessionErrorCode::InvalidSessionToken", "Invalid session token"},
    {2001, "SessionErrorCode::SessionNotFound", "Session not found"},
};

// Holds references to a formatter and a table, so both must outlive the case; the test declares
// its formatters before the array.
struct FormatterCase
{
    const char* name;
    const ErrorFormatter& formatter;
    const std::vector<Row>& rows;
    // Codes just outside the table and far away from it.
    std::vector<std::int32_t> outside;
};

TEST(ErrorFormatterTest, EveryCodeHasItsNameAndSentenceAndNothingElseHasOne)
{
    const StandardErrorFormatter standard;
    const auth::error::AuthErrorFormatter authentication;
    const session::error::SessionErrorFormatter session;
    // The two extremes cover lookups that compute an offset: subtracting 1000 from the minimum
    // would overflow a 32-bit integer.
    const std::int32_t min = std::numeric_limits<std::int32_t>::min();
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    // Besides the neighbours of each range, the lists hold codes that belong elsewhere: 1000 is
    // valid for authentication but must be unknown to the standard formatter, and 0 the other way
    // round.
    const FormatterCase cases[] = {
        {"standard", standard, kStandard, {-1, 12, 1000, min, max}},
        {"authentication", authentication, kAuth, {999, 1017, -7, 0, min, max}},
        {"session", session, kSession, {1999, 2002, -2000, min, max}},
    };
    for (const FormatterCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const Row& row : c.rows)
        {
            SCOPED_TRACE(row.code);
            // A missing name ends the test at once; the trace gives the area and the code.
            ASSERT_NE(c.formatter.GetErrorCodeName(row.code), nullptr);
            EXPECT_STREQ(c.formatter.GetErrorCodeName(row.code), row.name);
            EXPECT_EQ(c.formatter.GetErrorMessage(row.code), row.sentence);
        }
        for (const std::int32_t code : c.outside)
        {
            SCOPED_TRACE(code);
            // A single formatter answers an unknown code with null, which is how the list can tell
            // that it has to ask the next one.
            EXPECT_EQ(c.formatter.GetErrorCodeName(code), nullptr);
            EXPECT_EQ(c.formatter.GetErrorMessage(code), "Unknown error: " + std::to_string(code));
        }
    }
    // Written out in full, so the wording is also checked apart from the concatenation above; -7
    // shows that the sign is kept.
    EXPECT_EQ(standard.GetErrorMessage(12), "Unknown error: 12");
    EXPECT_EQ(authentication.GetErrorMessage(-7), "Unknown error: -7");
}

TEST(ErrorFormatterTest, EnumeratorsCarryTheirCodes)
{
    // Used without a qualifier, while the lines below go through the enum's name; both spellings
    // have to keep compiling. Comparing with plain integers also relies on the enumerators
    // converting implicitly.
    EXPECT_EQ(RequestTimeout, 9);
    EXPECT_EQ(StandardErrorCode::IncorrectMessageType, 8);
    EXPECT_EQ(StandardErrorCode::ConnectionError, 11);
    EXPECT_EQ(auth::error::AuthErrorCode::WrongCredentials, 1004);
    EXPECT_EQ(auth::error::AuthErrorCode::AuthorizationNotEnabled, 1016);
    EXPECT_EQ(session::error::SessionErrorCode::SessionNotFound, 2001);
}

// One test, since the list is process-wide: first as at program start, then after the core step.
TEST(ErrorFormatterListTest, NamesCodesThroughTheRegisteredFormattersInOrder)
{
    // Holds only if nothing in the same process has registered a formatter earlier, so another
    // test that registers one must not run before this. ASSERT, because the later indexes count
    // from this state.
    ASSERT_EQ(GetErrorFormatters().size(), 1u) << "the standard formatter alone at start";
    EXPECT_STREQ(GetErrorCodeName(9), "StandardErrorCode::RequestTimeout");
    EXPECT_STREQ(GetErrorCodeName(0), "StandardErrorCode::UnknownError");
    // 1004 has a name only after the authentication formatter is registered. Until then the global
    // function returns the text "Unknown error" and not null, unlike a single formatter.
    EXPECT_STREQ(GetErrorCodeName(1004), "Unknown error");

    RegisterCoreErrorFormatters();
    EXPECT_STREQ(GetErrorCodeName(1004), "AuthErrorCode::WrongCredentials");
    EXPECT_STREQ(GetErrorCodeName(2000), "SessionErrorCode::InvalidSessionToken");
    // The codes next to each range: with all three formatters asked, none may claim a neighbour's
    // gap.
    for (const std::int32_t code : {12, -1, 999, 1017, 1999, 2002})
    {
        SCOPED_TRACE(code);
        EXPECT_STREQ(GetErrorCodeName(code), "Unknown error");
    }

    // The registration step runs once per client; it appends once per process.
    RegisterCoreErrorFormatters();
    RegisterCoreErrorFormatters();
    // Three calls in total have added two formatters to the first one. The size is asserted before
    // the entries at 1 and 2 are read.
    ASSERT_EQ(GetErrorFormatters().size(), 3u);
    EXPECT_NE(dynamic_cast<const auth::error::AuthErrorFormatter*>(GetErrorFormatters()[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<const session::error::SessionErrorFormatter*>(GetErrorFormatters()[2].get()),
              nullptr);
    // The object is new but its type is already in the list, and that is enough to refuse it. Null
    // is refused as well, with false and no crash.
    EXPECT_FALSE(RegisterErrorFormatterOnce(std::make_shared<StandardErrorFormatter>()));
    EXPECT_FALSE(RegisterErrorFormatterOnce(nullptr));

    // The plain registration appends duplicates; the first formatter that knows a code still answers.
    class Shadow : public StandardErrorFormatter
    {
    public:
        // Knows one code that the standard formatter also has, 9, and one that no other formatter
        // here has, 3000, so the two lookups below can tell order from mere presence.
        const char* GetErrorCodeName(std::int32_t code) const override
        {
            return code == 9 || code == 3000 ? "Shadow::Code" : nullptr;
        }
    };
    RegisterErrorFormatter(std::make_shared<Shadow>());
    // Null is ignored here too: three entries plus Shadow make 4, not 5.
    RegisterErrorFormatter(nullptr);
    EXPECT_EQ(GetErrorFormatters().size(), 4u);
    // The standard formatter at index 0 answers 9 before Shadow is asked; for 3000 the first three
    // return null and the search reaches Shadow at the end.
    EXPECT_STREQ(GetErrorCodeName(9), "StandardErrorCode::RequestTimeout");
    EXPECT_STREQ(GetErrorCodeName(3000), "Shadow::Code");
}

} // namespace
} // namespace nolva::client::core::error
