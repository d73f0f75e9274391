/*
 * Walks through the core's wire classes in groups and asks for each one's metaclass, which builds
 * and registers it if that has not happened yet. The returned metaclasses are discarded, since
 * only the registration matters. A class brings its bases and property types with it, so the lists
 * name the classes to be reached, and some of them are reached more than once without harm. The
 * groups run from query filters through record operations, node description, login, session and
 * clock to identifiers, then the message bases and one more credentials class, and the error
 * formatters come last.
 */
#include "client/core/RegisterCoreClasses.h"

#include "client/core/ChildUID.h"
#include "client/core/ServerUID.h"
#include "client/core/SharedUID.h"
#include "client/core/UserUID.h"
#include "client/core/auth/ApplicationIdCredentials.h"
#include "client/core/auth/IdPasswordCredentials.h"
#include "client/core/auth/UIDCredentials.h"
#include "client/core/auth/message/LoginFailedResponse.h"
#include "client/core/auth/message/LoginMessage.h"
#include "client/core/auth/message/LoginNotification.h"
#include "client/core/auth/message/LoginResponse.h"
#include "client/core/auth/message/LogoutNotification.h"
#include "client/core/auth/message/PermissionDeniedMessage.h"
#include "client/core/auth/message/RegisterFailedResponse.h"
#include "client/core/auth/message/RegisterMessage.h"
#include "client/core/auth/message/RegisterResponse.h"
#include "client/core/auth/message/SessionLoginResponse.h"
#include "client/core/auth/token/TokenSecuredLoginResponse.h"
#include "client/core/auth/token/TokenSecuredMessage.h"
#include "client/core/error/CoreErrorFormatters.h"
#include "client/core/message/CreateFailedResponse.h"
#include "client/core/message/CreateMessage.h"
#include "client/core/message/CreateResponse.h"
#include "client/core/message/DefaultFailureMessage.h"
#include "client/core/message/DefaultNotificationMessage.h"
#include "client/core/message/DefaultRequestMessage.h"
#include "client/core/message/DefaultResponseMessage.h"
#include "client/core/message/DeleteByFailedResponse.h"
#include "client/core/message/DeleteByMessage.h"
#include "client/core/message/DeleteByResponse.h"
#include "client/core/message/DeleteFailedResponse.h"
#include "client/core/message/DeleteMessage.h"
#include "client/core/message/DeleteResponse.h"
#include "client/core/message/FailureMessage.h"
#include "client/core/message/GetCountMessage.h"
#include "client/core/message/GetCountResponse.h"
#include "client/core/message/GetMessage_.h"
#include "client/core/message/GetResponse.h"
#include "client/core/message/NotificationMessage.h"
#include "client/core/message/ParameterFailureMessage.h"
#include "client/core/message/ParameterMessage.h"
#include "client/core/message/ParameterNotificationMessage.h"
#include "client/core/message/ParameterRequestMessage.h"
#include "client/core/message/ParameterResponseMessage.h"
#include "client/core/message/RequestMessage.h"
#include "client/core/message/ResponseMessage.h"
#include "client/core/message/SearchFailedResponse.h"
#include "client/core/message/SearchMessage.h"
#include "client/core/message/SearchResponse.h"
#include "client/core/message/SetByFailedResponse.h"
#include "client/core/message/SetByMessage.h"
#include "client/core/message/SetByResponse.h"
#include "client/core/message/SetFailedResponse.h"
#include "client/core/message/SetMessage.h"
#include "client/core/message/SetResponse.h"
#include "client/core/model/manager/filter/And.h"
#include "client/core/model/manager/filter/Equals.h"
#include "client/core/model/manager/filter/Field.h"
#include "client/core/model/manager/filter/GreaterThan.h"
#include "client/core/model/manager/filter/GreaterThanEquals.h"
#include "client/core/model/manager/filter/IsNotNull.h"
#include "client/core/model/manager/filter/IsNull.h"
#include "client/core/model/manager/filter/LessThan.h"
#include "client/core/model/manager/filter/LessThanEquals.h"
#include "client/core/model/manager/filter/Like.h"
#include "client/core/model/manager/filter/NotEquals.h"
#include "client/core/model/manager/filter/NotLike.h"
#include "client/core/model/manager/filter/Or.h"
#include "client/core/model/manager/filter/Order.h"
#include "client/core/model/manager/filter/TextFilter.h"
#include "client/core/model/manager/filter/Value.h"
#include "client/core/node/NodeInfo.h"
#include "client/core/session/message/RestoreSessionFailedResponse.h"
#include "client/core/session/message/RestoreSessionMessage.h"
#include "client/core/session/message/RestoreSessionResponse.h"
#include "client/core/session/message/SessionChallengeFailedResponse.h"
#include "client/core/session/message/SessionChallengeMessage.h"
#include "client/core/session/message/SessionChallengeResponse.h"
#include "client/core/time/message/SyncTimeMessage.h"
#include "client/core/time/message/SyncTimeResponse.h"
#include "net/object/MetaClassT.h"

namespace nolva::client::core
{

namespace
{

// Getting a metaclass builds and registers it (bases and property types first) on the first call only.
template <class... Classes>
void Touch()
{
    (static_cast<void>(net::object::MetaClassT<Classes>::GetInstance()), ...);
}

} // namespace

// A new wire class needs its include above and an entry in one of these lists, unless it is a base
// or a property type of a class already listed. Left out, it would be registered only on first
// use, and a message carrying it could arrive before that. The namespace aliases in the body are
// local to this function, and the crud alias serves two of the groups.
void RegisterCoreClasses()
{
    namespace filter = model::manager::filter;
    // Registration goes from a class to its bases and property types, not down to the classes
    // derived from it. Knowing a common filter type would therefore not make its concrete kinds
    // known, so each filter class is named here by itself.
    Touch<filter::And, filter::Equals, filter::Field, filter::GreaterThan, filter::GreaterThanEquals,
          filter::IsNotNull, filter::IsNull, filter::LessThan, filter::LessThanEquals, filter::Like,
          filter::NotEquals, filter::NotLike, filter::Or, filter::Order, filter::TextFilter, filter::Value>();

    namespace crud = message;
    // Six operations, namely create, delete, delete-by, search, set-by and set, are listed as a
    // request, a response and a failed response. Get and get-count have only a request and a
    // response, which gives 6 x 3 + 2 x 2 = 22 classes. An operation added to the CRUD client
    // needs its message classes added here too.
    Touch<crud::CreateFailedResponse, crud::CreateMessage, crud::CreateResponse, crud::DeleteByFailedResponse,
          crud::DeleteByMessage, crud::DeleteByResponse, crud::DeleteFailedResponse, crud::DeleteMessage,
          crud::DeleteResponse, crud::GetMessage_, crud::GetResponse, crud::GetCountMessage,
          crud::GetCountResponse, crud::SearchFailedResponse, crud::SearchMessage, crud::SearchResponse,
          crud::SetByFailedResponse, crud::SetByMessage, crud::SetByResponse, crud::SetFailedResponse,
          crud::SetMessage, crud::SetResponse>();

    // The node description stands alone and is registered in its own right, so it does not depend
    // on a message that might bring it along.
    Touch<node::NodeInfo>();

    namespace login = auth::message;
    // This group draws on three namespaces: the login messages through the alias, the credentials
    // from auth itself and the token classes from auth::token. Two kinds of credentials are named
    // here, and the third is registered near the end of the function.
    Touch<login::LoginMessage, login::LoginFailedResponse, login::LoginNotification, login::LoginResponse,
          login::LogoutNotification, login::PermissionDeniedMessage, login::RegisterFailedResponse,
          login::RegisterMessage, login::RegisterResponse, auth::UIDCredentials, auth::IdPasswordCredentials,
          auth::token::TokenSecuredMessage, auth::token::TokenSecuredLoginResponse,
          login::SessionLoginResponse>();

    namespace restore = session::message;
    // Restoring a session and answering a session challenge are separate exchanges, each with its
    // request, response and failed response.
    Touch<restore::RestoreSessionMessage, restore::RestoreSessionFailedResponse,
          restore::RestoreSessionResponse, restore::SessionChallengeMessage,
          restore::SessionChallengeFailedResponse, restore::SessionChallengeResponse>();

    // Before "::" the compiler looks up only namespaces and types, so "time" is the nested
    // namespace here even where the C library's time function is visible.
    Touch<time::message::SyncTimeMessage, time::message::SyncTimeResponse>();

    // The order within a list is free. ChildUID has UID as its base and a ServerUID property, so
    // asking for ChildUID alone would register both first; ServerUID is then simply found again,
    // and UID needs no entry of its own.
    Touch<ServerUID, ChildUID, UserUID, SharedUID>();

    // Bases that no class above reaches, such as the parameterised notification, are the bases of other
    // areas' messages; with them every core message class is known.
    Touch<crud::DefaultFailureMessage, crud::DefaultNotificationMessage, crud::DefaultRequestMessage,
          crud::DefaultResponseMessage, crud::FailureMessage, crud::NotificationMessage,
          crud::ParameterFailureMessage, crud::ParameterMessage, crud::ParameterNotificationMessage,
          crud::ParameterRequestMessage, crud::ParameterResponseMessage, crud::RequestMessage,
          crud::ResponseMessage>();

    // The credentials a client sends at login; a server built on the kit reads them, so they are known
    // from the start rather than on first use.
    Touch<auth::ApplicationIdCredentials>();

    // Appends once per process however often this step runs.
    error::RegisterCoreErrorFormatters();
}

} // namespace nolva::client::core
