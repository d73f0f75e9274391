// The core registration step: after it every core wire class (and the property types the classes bring) is
// found by its class id, and running it again changes nothing and logs nothing. Lookups go by wire name
// only, so that no test here builds a metaclass the step should have built.
#include "client/core/RegisterCoreClasses.h"

#include "client/core/auth/error/AuthErrorFormatter.h"
#include "client/core/error/ErrorFormatterList.h"
#include "client/core/session/error/SessionErrorFormatter.h"
#include "net/object/MetaClass.h"
#include "net/object/SuperFastHash.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nolva::client::core::test
{
namespace
{

using net::object::MetaClass;
using net::object::SuperFastHash;

// One expected class. The wire name is the lookup key, since its hash is the class id, and the
// display name is only compared after the lookup.
struct ClassCase
{
    // Compared in full with the name of the class found, because a hit on the hash alone would not
    // rule out another class under the same id.
    const char* wireName;
    // Not always the last part of the wire name: the row whose wire name ends in GetMessage
    // expects GetMessage_ with a trailing underscore, so it is listed and not derived.
    const char* displayName;
};

// The listed classes in the step's order, then the bases, reached classes and extras.
const ClassCase kClasses[] = {
    {"kestrune.nolva.server.core.model.manager.filter.And", "And"},
    {"kestrune.nolva.server.core.model.manager.filter.Equals", "Equals"},
    {"kestrune.nolva.server.core.model.manager.filter.Field", "Field"},
    {"kestrune.nolva.server.core.model.manager.filter.GreaterThan", "GreaterThan"},
    {"kestrune.nolva.server.core.model.manager.filter.GreaterThanEquals", "GreaterThanEquals"},
    {"kestrune.nolva.server.core.model.manager.filter.IsNotNull", "IsNotNull"},
    {"kestrune.nolva.server.core.model.manager.filter.IsNull", "IsNull"},
    {"kestrune.nolva.server.core.model.manager.filter.LessThan", "LessThan"},
    {"kestrune.nolva.server.core.model.manager.filter.LessThanEquals", "LessThanEquals"},
    {"kestrune.nolva.server.core.model.manager.filter.Like", "Like"},
    {"kestrune.nolva.server.core.model.manager.filter.NotEquals", "NotEquals"},
    {"kestrune.nolva.server.core.model.manager.filter.NotLike", "NotLike"},
    {"kestrune.nolva.server.core.model.manager.filter.Or", "Or"},
    {"kestrune.nolva.server.core.model.manager.filter.Order", "Order"},
    {"kestrune.nolva.server.core.model.manager.filter.TextFilter", "TextFilter"},
    {"kestrune.nolva.server.core.model.manager.filter.Value", "Value"},
    {"kestrune.nolva.server.core.message.CreateFailedResponse", "CreateFailedResponse"},
    {"kestrune.nolva.server.core.message.CreateMessage", "CreateMessage"},
    {"kestrune.nolva.server.core.message.CreateResponse", "CreateResponse"},
    {"kestrune.nolva.server.core.message.DeleteByFailedResponse", "DeleteByFailedResponse"},
    {"kestrune.nolva.server.core.message.DeleteByMessage", "DeleteByMessage"},
    {"kestrune.nolva.server.core.message.DeleteByResponse", "DeleteByResponse"},
    {"kestrune.nolva.server.core.message.DeleteFailedResponse", "DeleteFailedResponse"},
    {"kestrune.nolva.server.core.message.DeleteMessage", "DeleteMessage"},
    {"kestrune.nolva.server.core.message.DeleteResponse", "DeleteResponse"},
    {"kestrune.nolva.server.core.message.GetMessage", "GetMessage_"},
    {"kestrune.nolva.server.core.message.GetResponse", "GetResponse"},
    {"kestrune.nolva.server.core.message.GetCountMessage", "GetCountMessage"},
    {"kestrune.nolva.server.core.message.GetCountResponse", "GetCountResponse"},
    {"kestrune.nolva.server.core.message.SearchFailedResponse", "SearchFailedResponse"},
    {"kestrune.nolva.server.core.message.SearchMessage", "SearchMessage"},
    {"kestrune.nolva.server.core.message.SearchResponse", "SearchResponse"},
    {"kestrune.nolva.server.core.message.SetByFailedResponse", "SetByFailedResponse"},
    {"kestrune.nolva.server.core.message.SetByMessage", "SetByMessage"},
    {"kestrune.nolva.server.core.message.SetByResponse", "SetByResponse"},
    {"kestrune.nolva.server.core.message.SetFailedResponse", "SetFailedResponse"},
    {"kestrune.nolva.server.core.message.SetMessage", "SetMessage"},
    {"kestrune.nolva.server.core.message.SetResponse", "SetResponse"},
    {"kestrune.nolva.server.core.node.NodeInfo", "NodeInfo"},
    {"kestrune.nolva.server.core.auth.message.LoginMessage", "LoginMessage"},
    {"kestrune.nolva.server.core.auth.message.LoginFailedResponse", "LoginFailedResponse"},
    {"kestrune.nolva.server.core.auth.message.LoginNotification", "LoginNotification"},
    {"kestrune.nolva.server.core.auth.message.LoginResponse", "LoginResponse"},
    {"kestrune.nolva.server.core.auth.message.LogoutNotification", "LogoutNotification"},
    {"kestrune.nolva.server.core.auth.message.PermissionDeniedMessage", "PermissionDeniedMessage"},
    {"kestrune.nolva.server.core.auth.message.RegisterFailedResponse", "RegisterFailedResponse"},
    {"kestrune.nolva.server.core.auth.message.RegisterMessage", "RegisterMessage"},
    {"kestrune.nolva.server.core.auth.message.RegisterResponse", "RegisterResponse"},
    {"kestrune.nolva.server.core.auth.UIDCredentials", "UIDCredentials"},
    {"kestrune.nolva.server.core.auth.IdPasswordCredentials", "IdPasswordCredentials"},
    {"kestrune.nolva.server.core.auth.token.TokenSecuredMessage", "TokenSecuredMessage"},
    {"kestrune.nolva.server.core.auth.token.TokenSecuredLoginResponse", "TokenSecuredLoginResponse"},
    {"kestrune.nolva.server.core.auth.message.SessionLoginResponse", "SessionLoginResponse"},
    {"kestrune.nolva.server.core.auth.message.RestoreSessionMessage", "RestoreSessionMessage"},
    {"kestrune.nolva.server.core.auth.message.RestoreSessionFailedResponse", "RestoreSessionFailedResponse"},
    {"kestrune.nolva.server.core.auth.message.RestoreSessionResponse", "RestoreSessionResponse"},
    {"kestrune.nolva.server.core.auth.message.SessionChallengeMessage", "SessionChallengeMessage"},
    {"kestrune.nolva.server.core.auth.message.SessionChallengeFailedResponse",
     "SessionChallengeFailedResponse"},
    {"kestrune.nolva.server.core.auth.message.SessionChallengeResponse", "SessionChallengeResponse"},
    {"kestrune.nolva.server.core.time.message.SyncTimeMessage", "SyncTimeMessage"},
    {"kestrune.nolva.server.core.time.message.SyncTimeResponse", "SyncTimeResponse"},
    {"kestrune.nolva.server.core.ServerUID", "ServerUID"},
    {"kestrune.nolva.server.core.ChildUID", "ChildUID"},
    {"kestrune.nolva.server.core.UserUID", "UserUID"},
    {"kestrune.nolva.server.core.SharedUID", "SharedUID"},
    // Bases of the classes above.
    {"kestrune.nolva.server.core.model.manager.filter.Condition", "Condition"},
    {"kestrune.nolva.server.core.model.manager.filter.ValueType", "ValueType"},
    {"kestrune.nolva.server.core.message.RequestMessage", "RequestMessage"},
    {"kestrune.nolva.server.core.message.ResponseMessage", "ResponseMessage"},
    {"kestrune.nolva.server.core.message.FailureMessage", "FailureMessage"},
    {"kestrune.nolva.server.core.message.NotificationMessage", "NotificationMessage"},
    {"kestrune.nolva.server.core.message.DefaultRequestMessage", "DefaultRequestMessage"},
    {"kestrune.nolva.server.core.message.DefaultResponseMessage", "DefaultResponseMessage"},
    {"kestrune.nolva.server.core.message.DefaultFailureMessage", "DefaultFailureMessage"},
    {"kestrune.nolva.server.core.message.DefaultNotificationMessage", "DefaultNotificationMessage"},
    {"kestrune.nolva.server.core.message.ParameterMessage", "ParameterMessage"},
    {"kestrune.nolva.server.core.message.ParameterRequestMessage", "ParameterRequestMessage"},
    {"kestrune.nolva.server.core.message.ParameterResponseMessage", "ParameterResponseMessage"},
    {"kestrune.nolva.server.core.message.ParameterFailureMessage", "ParameterFailureMessage"},
    {"kestrune.nolva.server.core.message.ParameterNotificationMessage", "ParameterNotificationMessage"},
    {"kestrune.nolva.server.core.auth.Credentials", "Credentials"},
    {"kestrune.nolva.server.core.UID", "UID"},
    // Reached as a property type, and sent at login.
    {"kestrune.nolva.server.core.auth.RegistrationDetails", "RegistrationDetails"},
    {"kestrune.nolva.server.core.auth.ApplicationIdCredentials", "ApplicationIdCredentials"},
};

// One expected property type. It differs from a class row in that the metaclass found stands for
// another one, its value metaclass, which is checked as well.
struct PropertyTypeCase
{
    // Hashed as it stands to get the class id, so spacing and the shared_ptr or vector wrapping
    // must match the registered name exactly.
    const char* typeName;
    // The class the value metaclass stands for: itself, or the pointed-to class.
    const char* valueName;
};

// The three shared_ptr rows expect the pointed-to class as value, for example ServerUID for the
// pointer to ServerUID. The raw metaclass pointer and the vector of long long expect their own
// name again.
const PropertyTypeCase kPropertyTypes[] = {
    {"const nolva::net::object::MetaClass*", "const nolva::net::object::MetaClass*"},
    {"std::shared_ptr<kestrune.nolva.server.core.auth.RegistrationDetails>",
     "kestrune.nolva.server.core.auth.RegistrationDetails"},
    {"std::shared_ptr<kestrune.nolva.server.core.ServerUID>", "kestrune.nolva.server.core.ServerUID"},
    {"std::vector<long long>", "std::vector<long long>"},
    {"std::shared_ptr<kestrune.nolva.server.core.UID>", "kestrune.nolva.server.core.UID"},
};

// Takes a snapshot of the registry for the rows of both tables. Two snapshots can be compared
// element by element because the order is fixed, classes first and property types after, and each
// row gives exactly one element.
std::vector<const MetaClass*> LookUpAll()
{
    std::vector<const MetaClass*> found;
    for (const ClassCase& c : kClasses)
    {
        // The result is stored unchecked. A null would keep its place in the list, so a class that
        // appeared or vanished between two snapshots would show as a difference at its own index.
        found.push_back(MetaClass::FindByClassId(SuperFastHash(c.wireName)));
    }
    for (const PropertyTypeCase& c : kPropertyTypes)
    {
        found.push_back(MetaClass::FindByClassId(SuperFastHash(c.typeName)));
    }
    return found;
}

// Warnings of refused registrations.
std::vector<std::string> DuplicateLines(const nolva::test::LogCapture& log)
{
    // The lines themselves are returned and not their number, so that a failed comparison with the
    // empty list prints the refused registrations.
    std::vector<std::string> lines;
    for (const std::string& line : log.Lines())
    {
        // The search is case-sensitive and matches anywhere in the line, so the class name and the
        // rest of the message do not matter.
        if (line.find("Duplicate") != std::string::npos)
        {
            lines.push_back(line);
        }
    }
    return lines;
}

// Declared first so that, run as a whole program, it sees the step build every metaclass itself.
TEST(CoreClassRegistrationTest, FirstRunRegistersEveryClassWithoutWarnings)
{
    // The capture has to exist before the step runs, since the checks below read what the step
    // logged.
    nolva::test::LogCapture log;
    RegisterCoreClasses();
    EXPECT_EQ(DuplicateLines(log), std::vector<std::string>{});
    // These two counts cover failures that the search for duplicates would miss, because their
    // messages need not contain that word.
    EXPECT_EQ(log.Count("not generated"), 0u);
    EXPECT_EQ(log.Count("Could not register"), 0u);

    for (const ClassCase& c : kClasses)
    {
        // Adds the wire name to any failure in this pass of the loop. Without it a failed check
        // would not tell which row it belongs to.
        SCOPED_TRACE(c.wireName);
        const MetaClass* metaClass = MetaClass::FindByClassId(SuperFastHash(c.wireName));
        // A fatal check, as the pointer is dereferenced right below. It leaves the whole test, so
        // the rows after the first missing class are not looked at.
        ASSERT_NE(metaClass, nullptr);
        EXPECT_EQ(metaClass->GetName(), c.wireName);
        EXPECT_EQ(metaClass->GetDisplayName(), c.displayName);
        // The id of a plain wire name must lead to the class itself, not to the metaclass of a
        // shared_ptr to it, which is registered under its own longer name.
        EXPECT_FALSE(metaClass->IsSharedPtr());
    }
}

// Checks the second table in the same way as the classes, with one more hop from the type's
// metaclass to the metaclass of its value.
TEST(CoreClassRegistrationTest, PropertyTypesAreRegisteredByTheirTypeNames)
{
    // Each test runs the step itself, so it also passes when it is selected alone or run in
    // another order. After an earlier test this is just a repeated run.
    RegisterCoreClasses();
    for (const PropertyTypeCase& c : kPropertyTypes)
    {
        SCOPED_TRACE(c.typeName);
        const MetaClass* metaClass = MetaClass::FindByClassId(SuperFastHash(c.typeName));
        ASSERT_NE(metaClass, nullptr);
        EXPECT_EQ(metaClass->GetName(), c.typeName);
        // Unlike the classes, property types carry no display name, and the expected value is the
        // empty string.
        EXPECT_EQ(metaClass->GetDisplayName(), "");
        // Must hold before the next line follows the pointer to read the value's name.
        ASSERT_NE(metaClass->GetValueMetaClass(), nullptr);
        // For the pointer to UID this gives the wire name of UID. For the vector it gives the same
        // text as the name checked above.
        EXPECT_EQ(metaClass->GetValueMetaClass()->GetName(), c.valueName);
    }
}

// Being registered does not prove that the inheritance is known, so this test takes a few pairs
// and asks the metaclasses about it.
TEST(CoreClassRegistrationTest, ListedClassesDeriveFromTheirMessageBases)
{
    RegisterCoreClasses();
    struct DerivationCase
    {
        const char* derived;
        const char* base;
    };
    // A sample and not the full hierarchy: one class each for requests, responses, failures,
    // notifications, filter values and UIDs.
    const DerivationCase cases[] = {
        {"kestrune.nolva.server.core.time.message.SyncTimeMessage",
         "kestrune.nolva.server.core.message.RequestMessage"},
        {"kestrune.nolva.server.core.time.message.SyncTimeResponse",
         "kestrune.nolva.server.core.message.ResponseMessage"},
        {"kestrune.nolva.server.core.message.SearchFailedResponse",
         "kestrune.nolva.server.core.message.FailureMessage"},
        {"kestrune.nolva.server.core.auth.message.LogoutNotification",
         "kestrune.nolva.server.core.message.NotificationMessage"},
        {"kestrune.nolva.server.core.model.manager.filter.Field",
         "kestrune.nolva.server.core.model.manager.filter.ValueType"},
        {"kestrune.nolva.server.core.ChildUID", "kestrune.nolva.server.core.UID"},
    };
    for (const DerivationCase& c : cases)
    {
        SCOPED_TRACE(c.derived);
        const MetaClass* derived = MetaClass::FindByClassId(SuperFastHash(c.derived));
        const MetaClass* base = MetaClass::FindByClassId(SuperFastHash(c.base));
        ASSERT_NE(derived, nullptr);
        // A base that is not registered fails here under its own check, and so is not mistaken for
        // a wrong inheritance in the line below.
        ASSERT_NE(base, nullptr);
        EXPECT_TRUE(derived->IsSubclassOf(base));
    }
}

// What the error formatters say about a fixed list of codes. The two vectors run in parallel, so
// the same index in both belongs to the same code.
struct ErrorNames
{
    std::vector<std::string> names;
    std::vector<std::string> messages;
    // Compares both vectors element by element, so a single changed name or message makes two
    // snapshots unequal.
    bool operator==(const ErrorNames&) const = default;
};

// Asks for the name and the message of each code in a fixed order, so that the results of two
// calls can be compared directly. It reads the formatter list and changes nothing in it.
ErrorNames NameCoreCodes()
{
    ErrorNames result;
    std::vector<std::int32_t> codes;
    // Both ends are included, which gives 19 codes. With the four added below, each result holds
    // 23 names and 23 messages.
    for (std::int32_t code = 999; code <= 1017; ++code)
    {
        codes.push_back(code);
    }
    codes.insert(codes.end(), {1999, 2000, 2001, 2002});
    for (const std::int32_t code : codes)
    {
        // A code that no formatter knows still gets an entry here. 2002, for example, gives the
        // text Unknown error.
        result.names.emplace_back(error::GetErrorCodeName(code));
        // Stays empty when no formatter names the code, so the messages keep the same length as
        // the names.
        std::string message;
        for (const auto& formatter : error::GetErrorFormatters())
        {
            // A non-null name marks the formatter as responsible for the code. The others are not
            // asked for a message.
            if (formatter->GetErrorCodeName(code) != nullptr)
            {
                message = formatter->GetErrorMessage(code);
                // The first responsible formatter wins, so the order of the list counts. It also
                // means that a second formatter of the same kind would go unnoticed here, which is
                // why the repeated-run test counts them by type.
                break;
            }
        }
        result.messages.push_back(message);
    }
    return result;
}

// Besides the metaclasses, the step brings error formatters. One code from each of the two kinds
// shows that both are in the list.
TEST(CoreClassRegistrationTest, AddsTheAuthenticationAndSessionNames)
{
    RegisterCoreClasses();
    // Compares the characters and not the addresses of the two C strings.
    EXPECT_STREQ(error::GetErrorCodeName(1004), "AuthErrorCode::WrongCredentials");
    EXPECT_STREQ(error::GetErrorCodeName(2000), "SessionErrorCode::InvalidSessionToken");
    // The counterpart to the lines above: a code that the formatters do not cover must keep the
    // fallback text.
    EXPECT_STREQ(error::GetErrorCodeName(2002), "Unknown error");
}

// The baseline is taken after one run of the step, so the test holds whether or not other tests
// ran the step before it.
TEST(CoreClassRegistrationTest, RepeatedRunsChangeNothingAndLogNothing)
{
    RegisterCoreClasses();
    // Three separate baselines: the metaclass pointers, the number of formatters and the texts
    // they give. Each can change without the others.
    const std::vector<const MetaClass*> before = LookUpAll();
    const std::size_t formattersBefore = error::GetErrorFormatters().size();
    const ErrorNames namesBefore = NameCoreCodes();

    // Opened only after the first run and the baseline, so that whatever those log does not count
    // against the repeated runs.
    nolva::test::LogCapture log;
    RegisterCoreClasses();
    RegisterCoreClasses();
    RegisterCoreClasses();
    // Any creation or registration would log at least its DEBUG line.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{});

    // Compares addresses. A metaclass that was built anew and put in the place of the old one
    // would fail here even with the same name.
    EXPECT_EQ(LookUpAll(), before);
    EXPECT_EQ(error::GetErrorFormatters().size(), formattersBefore);
    // Covers a formatter that was exchanged or moved while the size of the list stayed the same.
    EXPECT_TRUE(NameCoreCodes() == namesBefore);

    std::size_t authCount = 0;
    std::size_t sessionCount = 0;
    for (const auto& formatter : error::GetErrorFormatters())
    {
        // The comparison gives 0 or 1, which is added to the count. The cast gives null for a
        // formatter of another type, so such a one adds nothing.
        authCount += dynamic_cast<const auth::error::AuthErrorFormatter*>(formatter.get()) != nullptr;
        sessionCount +=
            dynamic_cast<const session::error::SessionErrorFormatter*>(formatter.get()) != nullptr;
    }
    // Exactly one of each: 0 would mean that the step never added it, 2 that a run added it again.
    // An unchanged list size alone would not show a pair already doubled by the first run.
    EXPECT_EQ(authCount, 1u);
    EXPECT_EQ(sessionCount, 1u);
}

} // namespace
} // namespace nolva::client::core::test
