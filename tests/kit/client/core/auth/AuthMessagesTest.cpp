// The authentication and session classes on the wire, both ways, and the application-id credentials
// against SHA-512 values made with `openssl dgst -sha512`.
#include "client/core/ServerUID.h"
#include "client/core/UserUID.h"
#include "client/core/auth/ApplicationIdCredentials.h"
#include "client/core/auth/IdPasswordCredentials.h"
#include "client/core/auth/UIDCredentials.h"
#include "client/core/auth/message/LoginFailedResponse.h"
#include "client/core/auth/message/LoginMessage.h"
#include "client/core/auth/message/LoginNotification.h"
#include "client/core/auth/message/LogoutNotification.h"
#include "client/core/auth/message/PermissionDeniedMessage.h"
#include "client/core/auth/message/RegisterFailedResponse.h"
#include "client/core/auth/message/RegisterMessage.h"
#include "client/core/auth/message/RegisterResponse.h"
#include "client/core/auth/message/SessionLoginResponse.h"
#include "client/core/auth/token/TokenSecuredLoginResponse.h"
#include "client/core/auth/token/TokenSecuredMessage.h"
#include "client/core/session/message/RestoreSessionFailedResponse.h"
#include "client/core/session/message/RestoreSessionMessage.h"
#include "client/core/session/message/RestoreSessionResponse.h"
#include "client/core/session/message/SessionChallengeFailedResponse.h"
#include "client/core/session/message/SessionChallengeMessage.h"
#include "client/core/session/message/SessionChallengeResponse.h"
#include "net/object/NumberImpl.h"
#include "net/object/SuperFastHash.h"
#include "support/LogCapture.h"

#include "support/ClientWireBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolva::client::core::test
{
namespace
{

using namespace auth;
using namespace auth::message;
using namespace session::message;
using net::object::MetaClassT;
using net::object::Object;

// The three texts fed to `openssl dgst -sha512`: "app" then 01 02 03; 01 02 03 alone; "app" alone.
const char* const kAppAndClientDigest = "2e6e4826d623a86d46858682dc1adbb7febaf2ed0c418cdf109e369a77a88d2b"
                                        "5e5185ca6cd1f96c144ab40db458e22204f15f51c8255a2b9c232741ece56e1f";
const char* const kClientOnlyDigest = "27864cc5219a951a7a6e52b8c8dddf6981d098da1658d96258c870b2c88dfbcb"
                                      "51841aea172a28bafa6a79731165584677066045c959ed0f9929688d04defc29";
const char* const kAppOnlyDigest = "f43f799324a27fbdf95f67fae0bc55b3358e7595a0497518abae0b3998a6261a"
                                   "effce29af846a62741b1e17e04666d681d31fc43ca39383ae4450e59969e541e";

// One pair of inputs and the SHA-512 digest their token must equal, as 128 hex digits for 64
// bytes.
struct CredentialsCase
{
    const char* name;
    std::string applicationId;
    Bytes clientId;
    const char* digest;
};

TEST(ApplicationIdCredentialsTest, TokenIsTheDigestOfApplicationIdThenClientId)
{
    // The cases with one empty part equal the plain digest of the other part. So the two are
    // simply joined, application id first, with no separator, length or terminating zero mixed in.
    const CredentialsCase cases[] = {
        {"both", "app", FromHex("01 02 03"), kAppAndClientDigest},
        {"empty application id", "", FromHex("01 02 03"), kClientOnlyDigest},
        {"empty client id", "app", {}, kAppOnlyDigest},
    };
    for (const CredentialsCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ApplicationIdCredentials credentials(c.applicationId, c.clientId);
        // NormalHex brings the unbroken digest text into the form that ToHex writes, so that the
        // two can be compared as strings.
        EXPECT_EQ(ToHex(credentials.m_token), NormalHex(c.digest));
        EXPECT_EQ(credentials.m_clientId, c.clientId);
        EXPECT_EQ(credentials.m_version, 2002000);
    }
}

// Checks the random part by comparison only: the client ids must differ, and each token must still
// follow from its own client id.
TEST(ApplicationIdCredentialsTest, CreateDrawsAFreshClientIdEachTime)
{
    const auto first = ApplicationIdCredentials::Create("app", ApplicationIdCredentials::kClientIdSize);
    const auto second = ApplicationIdCredentials::Create("app", ApplicationIdCredentials::kClientIdSize);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->m_clientId.size(), 64u);
    EXPECT_EQ(first->m_token.size(), 64u);
    // Two random 64-byte values being equal by chance is too unlikely to matter, so a match here
    // means that the id is not drawn anew.
    EXPECT_NE(first->m_clientId, second->m_clientId);
    EXPECT_NE(first->m_token, second->m_token);
    // Building the credentials again from the drawn client id gives the same token, so nothing but
    // the application id and that client id enters the digest.
    EXPECT_EQ(first->m_token, ApplicationIdCredentials("app", first->m_clientId).m_token);

    // A size of 0 is allowed: the client id stays empty and the token is the digest of "app"
    // alone.
    const auto noClientId = ApplicationIdCredentials::Create("app", 0);
    ASSERT_NE(noClientId, nullptr);
    EXPECT_TRUE(noClientId->m_clientId.empty());
    EXPECT_EQ(ToHex(noClientId->m_token), NormalHex(kAppOnlyDigest));
}

// ---- wire bytes -------------------------------------------------------------------------------------------

template <class T>
std::string Head(int count)
{
    // The start of an object on the wire: class id, then the header of a short array. The count
    // covers the values of the base classes too, and must not exceed 15. Two values give 92.
    return "d6 0f " + IdHexOf<T>() + " " + ToHex({static_cast<std::uint8_t>(0x90 + count)});
}

// The id is written as a single byte, which is how MessagePack stores 0 to 127. A larger id would
// need a longer form, so keep test ids in that range.
std::string ServerUidHex(int id) { return Head<ServerUID>(1) + " " + ToHex({static_cast<std::uint8_t>(id)}); }

// A metaclass reference travels as an object of the class of metaclasses (id -22) holding the class id.
std::string MetaClassRef(const std::string& classIdHex) { return "d6 0f ff ff ff ea 91 " + classIdHex; }

std::shared_ptr<UID> Server(std::int64_t id) { return std::make_shared<ServerUID>(id); }

// The base of the two helpers below. It works for requests and answers alike, as both carry
// m_requestId.
template <class T>
std::shared_ptr<T> WithRequestId(std::int32_t requestId)
{
    auto message = std::make_shared<T>();
    message->m_requestId = requestId;
    return message;
}

// For the failure classes, which have an error code besides the request id. On the wire the code
// comes first, although it is set second here.
template <class T>
std::shared_ptr<T> Failure(std::int32_t requestId, std::int32_t errorCode)
{
    auto message = WithRequestId<T>(requestId);
    message->m_errorCode = errorCode;
    return message;
}

// For the answers that carry a uid; on the wire the request id comes before it.
template <class T>
std::shared_ptr<T> WithUid(std::int32_t requestId, std::int64_t id)
{
    auto message = WithRequestId<T>(requestId);
    message->m_uid = Server(id);
    return message;
}

// SHA-512 of "nolva-app" followed by the bytes 00 to 3f.
const char* const kFullLoginDigest = "e9a545357a30c84980f618a131cc2ba51771ec815d2e143ba52368213421f9ae"
                                     "3f7b4000e7c83e6a01b217e12e0d0987a01344ef2c2717b46b615380b8e9666b";

// The name goes into the failure trace, make builds the object, and bytes is its expected form as
// hex text.
struct GoldenCase
{
    const char* name;
    std::function<std::shared_ptr<Object>()> make;
    std::string bytes;
};

// The expected strings spell out order and encoding by hand, so a field that is moved, added or
// stored in another form breaks its case. When a class gains a value, both the count given to Head
// and the bytes after it must change.
std::vector<GoldenCase> GoldenCases()
{
    // The token of the login case with the short client id; it must match the same digest as the
    // credentials test.
    const std::string token = NormalHex(kAppAndClientDigest);
    // Serves as the message type in the permission-denied case. Its class id is -5, which
    // MessagePack stores as the single byte fb.
    const auto* int32Class = MetaClassT<net::object::Int32Number>::GetInstance();
    return {
        {"login with fixed client id: request id, then credentials under their own class",
         []
         {
             // Traced: 07 is the request id, then come the credentials as a nested object of three
             // values. c4 03 announces three raw bytes and c4 40 the 64 of the token; ce 00 1e 8c
             // 50 is the version 2002000 as a 32-bit number.
             auto login = WithRequestId<LoginMessage>(7);
             login->m_credentials = std::make_shared<ApplicationIdCredentials>("app", FromHex("01 02 03"));
             return login;
         },
         Head<LoginMessage>(2) + " 07 " + Head<ApplicationIdCredentials>(3) + " c4 03 01 02 03 c4 40 " +
             token + " ce 00 1e 8c 50"},
        {"login as sent: 64-byte client id 00..3f, token from `openssl dgst -sha512`",
         []
         {
             // The client id has a fixed content but the full length of 64 bytes, hence c4 40 in
             // front of it as well as in front of the token.
             auto login = WithRequestId<LoginMessage>(1);
             login->m_credentials = std::make_shared<ApplicationIdCredentials>("nolva-app", Counting(64));
             return login;
         },
         Head<LoginMessage>(2) + " 01 " + Head<ApplicationIdCredentials>(3) + " c4 40 " +
             ToHex(Counting(64)) + " c4 40 " + kFullLoginDigest + " ce 00 1e 8c 50"},
        {"login without credentials", [] { return WithRequestId<LoginMessage>(7); },
         Head<LoginMessage>(2) + " 07 c0"},
        {"id-password credentials: password before user id",
         []
         {
             // Set here in the opposite order to the wire: the password a2 70 77, a text of length
             // 2, precedes the user id a1 75.
             auto credentials = std::make_shared<IdPasswordCredentials>();
             credentials->m_userId = "u";
             credentials->m_password = "pw";
             return credentials;
         },
         Head<IdPasswordCredentials>(2) + " a2 70 77 a1 75"},
        {"uid credentials",
         []
         {
             // The uid travels as a complete object inside the credentials, with its own class id,
             // so the reader can tell which kind of uid it is.
             auto credentials = std::make_shared<UIDCredentials>();
             credentials->m_uid = Server(4);
             return credentials;
         },
         Head<UIDCredentials>(1) + " " + ServerUidHex(4)},
        {"login response", [] { return WithUid<LoginResponse>(2, 9); },
         Head<LoginResponse>(2) + " 02 " + ServerUidHex(9)},
        {"session login response: base values, then id and password",
         []
         {
             // Four values in one flat array: the inherited request id and uid first, then the two
             // of the derived class. The base part is not nested.
             auto response = WithUid<SessionLoginResponse>(2, 9);
             response->m_sessionId = "s";
             response->m_sessionPassword = "p";
             return response;
         },
         Head<SessionLoginResponse>(4) + " 02 " + ServerUidHex(9) + " a1 73 a1 70"},
        {"token-secured login response",
         []
         {
             // The token is raw bytes, so it has the c4 prefix and a length, unlike the session
             // texts with their a1.
             auto response = WithUid<auth::token::TokenSecuredLoginResponse>(2, 9);
             response->m_token = {0xaa};
             return response;
         },
         Head<auth::token::TokenSecuredLoginResponse>(3) + " 02 " + ServerUidHex(9) + " c4 01 aa"},
        {"login failed: error code before request id", [] { return Failure<LoginFailedResponse>(3, 1001); },
         Head<LoginFailedResponse>(2) + " cd 03 e9 03"},
        {"login notification",
         []
         {
             // Uses a UserUID where the other cases use a ServerUID, to show that the uid field
             // takes any kind.
             auto notification = std::make_shared<LoginNotification>();
             notification->m_uid = std::make_shared<UserUID>(FromHex("0a ff"));
             return notification;
         },
         Head<LoginNotification>(1) + " " + Head<UserUID>(1) + " c4 02 0a ff"},
        {"logout notification without uid", [] { return std::make_shared<LogoutNotification>(); },
         Head<LogoutNotification>(1) + " c0"},
        {"permission denied: code, request id, message type, uid",
         [int32Class]
         {
             // 1002 is 0x03ea and no longer fits one byte, so it is written as cd 03 ea. The
             // message type is a reference to a metaclass, not an object of that class.
             auto denied = Failure<PermissionDeniedMessage>(5, 1002);
             denied->m_messageType = int32Class;
             denied->m_uid = Server(1);
             return denied;
         },
         Head<PermissionDeniedMessage>(4) + " cd 03 ea 05 " + MetaClassRef("fb") + " " + ServerUidHex(1)},
        {"permission denied, all empty", [] { return std::make_shared<PermissionDeniedMessage>(); },
         Head<PermissionDeniedMessage>(4) + " 00 00 c0 c0"},
        {"register without details", [] { return WithRequestId<RegisterMessage>(1); },
         Head<RegisterMessage>(2) + " 01 c0"},
        {"register response", [] { return WithUid<RegisterResponse>(1, 2); },
         Head<RegisterResponse>(2) + " 01 " + ServerUidHex(2)},
        {"register failed", [] { return Failure<RegisterFailedResponse>(1, 1003); },
         Head<RegisterFailedResponse>(2) + " cd 03 eb 01"},
        {"restore session",
         []
         {
             // The token goes in through the constructor, the request id afterwards; on the wire
             // the id still comes first, followed by a3 and the three letters.
             auto restore = std::make_shared<RestoreSessionMessage>("tok");
             restore->m_requestId = 4;
             return restore;
         },
         Head<RestoreSessionMessage>(2) + " 04 a3 74 6f 6b"},
        {"restore session response", [] { return WithUid<RestoreSessionResponse>(4, 6); },
         Head<RestoreSessionResponse>(2) + " 04 " + ServerUidHex(6)},
        {"restore session failed", [] { return Failure<RestoreSessionFailedResponse>(4, 2001); },
         Head<RestoreSessionFailedResponse>(2) + " cd 07 d1 04"},
        {"session challenge", [] { return WithRequestId<SessionChallengeMessage>(8); },
         Head<SessionChallengeMessage>(1) + " 08"},
        {"session challenge response",
         []
         {
             // The nonce is text here, hence a1 6e and not the c4 form of raw bytes.
             auto response = WithRequestId<SessionChallengeResponse>(8);
             response->m_nonce = "n";
             return response;
         },
         Head<SessionChallengeResponse>(2) + " 08 a1 6e"},
        {"session challenge failed", [] { return Failure<SessionChallengeFailedResponse>(8, 2000); },
         Head<SessionChallengeFailedResponse>(2) + " cd 07 d0 08"},
        {"token-secured message: message before token",
         []
         {
             // The inner message is a full object with its own head and request id 3, and the
             // token follows it. The outer message has no request id of its own.
             auto secured = std::make_shared<auth::token::TokenSecuredMessage>();
             secured->m_token = {0x01, 0x02};
             secured->m_message = WithRequestId<SessionChallengeMessage>(3);
             return secured;
         },
         Head<auth::token::TokenSecuredMessage>(2) + " " + Head<SessionChallengeMessage>(1) +
             " 03 c4 02 01 02"},
    };
}

TEST(AuthMessagesTest, GoldenBytesBothWays)
{
    for (const GoldenCase& c : GoldenCases())
    {
        SCOPED_TRACE(c.name);
        // The temporary pointer from make lives until the end of this statement, so the object
        // exists for the whole call.
        const std::shared_ptr<Object> read = ExpectBothWays(*c.make(), c.bytes);
        ASSERT_NE(read, nullptr);
        // Writing what was read gives the same bytes: every value came back.
        EXPECT_EQ(ToHex(Encode(read)), NormalHex(c.bytes));
    }
}

// A login may be answered by a derived class. The object read must pass as a LoginResponse for the
// metaclass check as well as for the C++ cast, and must keep the values of both levels.
TEST(AuthMessagesTest, LoginAnswersReadAsLoginResponses)
{
    auto written = WithUid<SessionLoginResponse>(2, 9);
    written->m_sessionId = "sid";
    written->m_sessionPassword = "pw";
    const Decoded read = Decode(Encode(written));
    // Stops here if reading failed, since the following lines dereference the object.
    ASSERT_TRUE(read.ok);
    ASSERT_TRUE(read.object->IsInstanceOf(MetaClassT<LoginResponse>::GetInstance()));
    const auto* response = dynamic_cast<const SessionLoginResponse*>(read.object.get());
    ASSERT_NE(response, nullptr);
    ASSERT_NE(response->m_uid, nullptr);
    EXPECT_EQ(response->m_uid->Compare(*written->m_uid), 0);
    EXPECT_EQ(response->m_sessionId, "sid");
    EXPECT_EQ(response->m_sessionPassword, "pw");
}

TEST(AuthMessagesTest, AbstractClassesCreateNothing)
{
    for (const net::object::MetaClass* metaClass :
         {MetaClassT<Credentials>::GetInstance(), MetaClassT<RegistrationDetails>::GetInstance()})
    {
        SCOPED_TRACE(metaClass->GetName());
        EXPECT_EQ(metaClass->CreateInstance(), nullptr);
        // The input is well formed, an object of the abstract class with no values (90), so the
        // missing object is due to the class and not to damaged bytes.
        const Decoded read = Decode(FromHex("d6 0f " + IdHex(metaClass->GetClassId()) + " 90"));
        EXPECT_EQ(read.object, nullptr);
    }
    // Class ids are hashes of wire names, so renaming the class on the wire would change the id
    // and break this check.
    EXPECT_EQ(MetaClassT<Credentials>::GetInstance()->GetClassId(),
              net::object::SuperFastHash("kestrune.nolva.server.core.auth.Credentials"));
}

TEST(AuthMessagesTest, UnknownMessageTypeFailsTheRead)
{
    ::nolva::test::LogCapture log;
    // Error code and request id are 0, then the message type is the bare 32-bit id 7e ad be ef,
    // which is the 2125315823 looked for in the log. No class has that id, so the whole read fails
    // instead of leaving the type empty.
    const Decoded read = Decode(FromHex(Head<PermissionDeniedMessage>(4) + " 00 00 d2 7e ad be ef c0"));
    EXPECT_FALSE(read.ok);
    EXPECT_TRUE(log.Contains("MetaClass is not registered for classId=2125315823"));
}

TEST(AuthMessagesTest, HostileInputFailsCleanly)
{
    const auto login = WithRequestId<LoginMessage>(7);
    login->m_credentials = std::make_shared<ApplicationIdCredentials>("app", FromHex("01 02 03"));
    const Bytes whole = Encode(login);
    ::nolva::test::LogCapture log;
    // Tries each cut from 0 bytes up to one short of the whole, so the input ends once at every
    // possible place: in a class id, in a length, in raw bytes or between two values. The full
    // length is left out because it reads well.
    for (std::size_t size = 0; size < whole.size(); ++size)
    {
        SCOPED_TRACE(size);
        // The offset is cast because iterator arithmetic takes a signed type.
        const Decoded read = Decode(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
        EXPECT_FALSE(read.ok);
    }
    // A bin length far beyond the bytes present.
    const Decoded huge = Decode(
        FromHex(Head<LoginMessage>(2) + " 07 " + Head<ApplicationIdCredentials>(3) + " c6 ff ff ff ff 00"));
    // The header c6 claims 4,294,967,295 bytes while a single one follows. The read must end in an
    // error and not trust the stated length.
    EXPECT_FALSE(huge.ok);
}

} // namespace
} // namespace nolva::client::core::test
