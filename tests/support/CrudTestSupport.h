// Fixtures of the CRUD message tests: a record class with a fixed class id, a service's own create request,
// the byte layout of every CRUD class with the object that gives it, and the registration of the classes
// that a reader must find.
#pragma once

#include "support/QueryTestSupport.h"

#include "client/core/message/CreateFailedResponse.h"
#include "client/core/message/CreateMessage.h"
#include "client/core/message/CreateResponse.h"
#include "client/core/message/DeleteByFailedResponse.h"
#include "client/core/message/DeleteByMessage.h"
#include "client/core/message/DeleteByResponse.h"
#include "client/core/message/DeleteFailedResponse.h"
#include "client/core/message/DeleteMessage.h"
#include "client/core/message/DeleteResponse.h"
#include "client/core/message/GetCountMessage.h"
#include "client/core/message/GetCountResponse.h"
#include "client/core/message/GetMessage_.h"
#include "client/core/message/GetResponse.h"
#include "client/core/message/SearchFailedResponse.h"
#include "client/core/message/SearchMessage.h"
#include "client/core/message/SearchResponse.h"
#include "client/core/message/SetByFailedResponse.h"
#include "client/core/message/SetByMessage.h"
#include "client/core/message/SetByResponse.h"
#include "client/core/message/SetFailedResponse.h"
#include "client/core/message/SetMessage.h"
#include "client/core/message/SetResponse.h"

#include <functional>
#include <string>
#include <vector>

namespace nolva::client::test
{

using namespace core::message;

// A record class with a fixed class id, so that its id has a known short form in the object header.
class RoomModel final : public net::object::Object
{
public:
    NOLVA_OBJECT(RoomModel)
    std::string m_name;
};

// The fixed id 4242 is 0x1092, which kHall and Header spell out as 10 92, so a change here must be
// made in both. The single property is why a record's body is a one-element array.
inline void RoomModel::Describe(net::object::ClassDescription<RoomModel>& description)
{
    description.DisplayName("RoomModel")
        .Base<net::object::Object>()
        .WireName("test.crud.RoomModel")
        .ClassId(4242)
        .Property("m_name", &RoomModel::m_name);
}

// A service's own create request: its properties follow those of CreateMessage.
class RoomCreateMessage final : public CreateMessage
{
public:
    NOLVA_OBJECT(RoomCreateMessage)
    using CreateMessage::CreateMessage;
    std::string m_password;
};

// Only the added property is listed, since the request id and the property map come in through
// Base. No class id is fixed, so the last layout derives it from the wire name, and the two
// strings must stay equal.
inline void RoomCreateMessage::Describe(net::object::ClassDescription<RoomCreateMessage>& description)
{
    description.DisplayName("RoomCreateMessage")
        .Base<CreateMessage>()
        .WireName("test.crud.RoomCreateMessage")
        .Property("m_password", &RoomCreateMessage::m_password);
}

inline const net::object::MetaClass* Model() { return net::object::MetaClassT<RoomModel>::GetInstance(); }

// Returns a new record on each call; its name must stay in step with the bytes in kHall.
inline std::shared_ptr<RoomModel> Hall()
{
    auto model = std::make_shared<RoomModel>();
    model->m_name = "hall";
    return model;
}

// In MessagePack terms, d6 0f opens a four-byte extension holding the class id 00 00 10 92 (4242),
// 91 is an array of one property, and a4 starts the four-byte string "hall".
inline const std::string kHall = "d6 0f 00 00 10 92 91 a4 68 61 6c 6c";

// The generic object header of a CRUD class with the room model as its one type parameter (4242 is cd 10 92).
inline std::string Header(const std::string& wireShortName)
{
    // Takes the wire name, which can differ from the C++ one: GetMessage_ passes "GetMessage". The
    // 91 counts the type parameters, not the properties; the property array follows in each
    // layout.
    return "d6 15 " + IdHex("kestrune.nolva.server.core.message." + wireShortName) + " 91 cd 10 92";
}

inline std::shared_ptr<filter::Condition> NameIsNull()
{
    return std::make_shared<filter::IsNull>(std::make_shared<filter::Field>("name"));
}

// The bytes of NameIsNull: two nested objects, each with one property. The outer 91 holds the
// Field object, whose own 91 holds the string "name" (a4 6e 61 6d 65).
inline const std::string kNameIsNull =
    "d6 0f " + FilterIdHex("IsNull") + " 91 d6 0f " + FilterIdHex("Field") + " 91 a4 6e 61 6d 65";

// T must be constructible from a class pointer and have m_requestId. Other fields keep what the
// constructor gave them, and layouts rely on that: a CreateResponse with no model set is expected
// to end in c0, the null value.
template <class T>
std::shared_ptr<T> Message(std::int32_t requestId)
{
    auto message = std::make_shared<T>(Model());
    message->m_requestId = requestId;
    return message;
}

// The parameters follow the wire order, error code before request id, so Failure<T>(5, 42) matches
// 05 2a. The order of the assignments has no bearing on the bytes.
template <class T>
std::shared_ptr<T> Failure(std::int32_t errorCode, std::int32_t requestId)
{
    auto message = Message<T>(requestId);
    message->m_errorCode = errorCode;
    return message;
}

// The kit's classes, and the ones only these tests use.
inline void RegisterCrudClasses()
{
    core::RegisterCoreClasses();
    // Called for its effect, as is the line below: fetching the class object is the registration
    // step, and the returned pointer is not needed. It has to happen before anything decodes these
    // classes.
    Model();
    net::object::MetaClassT<RoomCreateMessage>::GetInstance();
}

// One layout: the object written and its bytes.
struct LayoutCase
{
    const char* name;
    // A factory rather than a stored object, so each call builds a fresh message that a test may
    // change.
    std::function<ObjectPtr()> make;
    // Space-separated lower-case hex text, not raw bytes.
    std::string bytes;
};

// In each entry the byte after Header is the property count (92 for two, 93 for three, 95 for
// five). Request id 42 shows as 2a, error code 5 as 05 and a null object as c0. A property added
// to a message class changes both the count and the bytes after it.
inline std::vector<LayoutCase> Layouts()
{
    return {
        {"CreateMessage: keys b and a travel as a, b",
         []
         {
             auto m = Message<CreateMessage>(42);
             // Listed b first, expected a first: 82 announces two pairs, then a1 61 with the
             // boolean true (c3), then a1 62 with the number 2. Each value carries its own class
             // id, here -13 and -5 as four-byte two's complement.
             m->m_properties = {{"b", std::make_shared<net::object::Int32Number>(2)},
                                {"a", std::make_shared<net::object::BoolObject>(true)}};
             return m;
         },
         Header("CreateMessage") + " 92 2a 82 a1 61 d6 01 ff ff ff f3 c3 a1 62 d6 04 ff ff ff fb 02"},
        {"CreateResponse with its record",
         []
         {
             auto m = Message<CreateResponse>(42);
             m->m_model = Hall();
             return m;
         },
         Header("CreateResponse") + " 92 2a " + kHall},
        {"CreateResponse without a record", [] { return Message<CreateResponse>(42); },
         Header("CreateResponse") + " 92 2a c0"},
        {"CreateFailedResponse: error code, then request id",
         [] { return Failure<CreateFailedResponse>(5, 42); }, Header("CreateFailedResponse") + " 92 05 2a"},
        {"GetMessage_ under the wire name GetMessage",
         []
         {
             auto m = Message<GetMessage_>(42);
             m->m_primaryKey = 7;
             return m;
         },
         Header("GetMessage") + " 92 2a 07"},
        {"GetResponse",
         []
         {
             auto m = Message<GetResponse>(42);
             m->m_model = Hall();
             return m;
         },
         Header("GetResponse") + " 92 2a " + kHall},
        {"GetCountMessage",
         []
         {
             auto m = Message<GetCountMessage>(42);
             m->m_condition = NameIsNull();
             return m;
         },
         Header("GetCountMessage") + " 92 2a " + kNameIsNull},
        {"GetCountResponse with a count past 32 bits",
         []
         {
             auto m = Message<GetCountResponse>(42);
             // The LL suffix is needed because shifting a 32-bit int by 40 is undefined. The value
             // takes the eight-byte form, cf followed by 00 00 01 00 00 00 00 00.
             m->m_count = 1LL << 40;
             return m;
         },
         Header("GetCountResponse") + " 92 2a cf 00 00 01 00 00 00 00 00"},
        {"SetMessage with an empty map",
         []
         {
             auto m = Message<SetMessage>(42);
             // The property map is left untouched and must still be written, as the empty map 80
             // after key 07.
             m->m_primaryKey = 7;
             return m;
         },
         Header("SetMessage") + " 93 2a 07 80"},
        {"SetResponse",
         []
         {
             auto m = Message<SetResponse>(42);
             m->m_primaryKey = 7;
             return m;
         },
         Header("SetResponse") + " 92 2a 07"},
        {"SetFailedResponse: error code, request id, primary key",
         []
         {
             auto m = Failure<SetFailedResponse>(5, 42);
             // The key makes a third property, so the count is 93 where the failures without a key
             // have 92.
             m->m_primaryKey = 7;
             return m;
         },
         Header("SetFailedResponse") + " 93 05 2a 07"},
        {"SetByMessage: filter before properties",
         []
         {
             auto m = Message<SetByMessage>(42);
             m->m_filter = NameIsNull();
             m->m_properties = {{"a", std::make_shared<net::object::StringObject>("x")}};
             return m;
         },
         Header("SetByMessage") + " 93 2a " + kNameIsNull + " 81 a1 61 d6 0d ff ff ff f1 a1 78"},
        {"SetByResponse with no records writes an empty vector", [] { return Message<SetByResponse>(42); },
         Header("SetByResponse") + " 92 2a d6 10 ff ff ff ef 90"},
        {"SetByResponse with a record",
         []
         {
             auto m = Message<SetByResponse>(42);
             // The collection is an object with its own header, id -17 (ff ff ff ef), so its
             // element count 91 comes after that header. SearchResponse uses a different
             // collection, with id -18.
             m->m_models.m_value.push_back(Hall());
             return m;
         },
         Header("SetByResponse") + " 92 2a d6 10 ff ff ff ef 91 " + kHall},
        {"SetByFailedResponse", [] { return Failure<SetByFailedResponse>(5, 42); },
         Header("SetByFailedResponse") + " 92 05 2a"},
        {"DeleteMessage with a negative key",
         []
         {
             auto m = Message<DeleteMessage>(42);
             // -1 fits the one-byte negative form, ff.
             m->m_primaryKey = -1;
             return m;
         },
         Header("DeleteMessage") + " 92 2a ff"},
        {"DeleteResponse",
         []
         {
             auto m = Message<DeleteResponse>(42);
             m->m_primaryKey = 7;
             return m;
         },
         Header("DeleteResponse") + " 92 2a 07"},
        {"DeleteFailedResponse: error code, request id, primary key",
         []
         {
             auto m = Failure<DeleteFailedResponse>(5, 42);
             m->m_primaryKey = 7;
             return m;
         },
         Header("DeleteFailedResponse") + " 93 05 2a 07"},
        {"DeleteByMessage without a condition", [] { return Message<DeleteByMessage>(42); },
         Header("DeleteByMessage") + " 92 2a c0"},
        {"DeleteByResponse",
         []
         {
             auto m = Message<DeleteByResponse>(42);
             // Elements are sized one by one: 1 takes the single byte 01, while 2 to the power 33
             // needs cf and eight bytes.
             m->m_primaryKeys = {1, 1LL << 33};
             return m;
         },
         Header("DeleteByResponse") + " 92 2a 92 01 cf 00 00 00 02 00 00 00 00"},
        {"DeleteByFailedResponse", [] { return Failure<DeleteByFailedResponse>(5, 42); },
         Header("DeleteByFailedResponse") + " 92 05 2a"},
        {"SearchMessage: limit 10, offset 0, no condition, no order",
         []
         {
             auto m = Message<SearchMessage>(42);
             // The five slots are request id, condition, limit, offset and order, so 2a c0 0a 00
             // c0 has nulls in the second and last.
             m->m_limit = 10;
             return m;
         },
         Header("SearchMessage") + " 95 2a c0 0a 00 c0"},
        {"SearchMessage: condition, limit, offset, order",
         []
         {
             auto m = Message<SearchMessage>(42);
             m->m_limit = 10;
             m->m_offset = 5;
             m->m_condition = NameIsNull();
             // The order object has two properties of its own (92): the field name, then the
             // direction, with Descending written as 01.
             m->m_order = std::make_shared<filter::Order>("name", filter::OrderType::Descending);
             return m;
         },
         Header("SearchMessage") + " 95 2a " + kNameIsNull + " 0a 05 d6 0f " + FilterIdHex("Order") +
             " 92 a4 6e 61 6d 65 01"},
        {"SearchResponse with no records writes an empty list", [] { return Message<SearchResponse>(42); },
         Header("SearchResponse") + " 92 2a d6 11 ff ff ff ee 90"},
        {"SearchResponse keeps the server's order",
         []
         {
             auto m = Message<SearchResponse>(42);
             // A null record keeps its place: the count is 92 and the second element is c0.
             m->m_modelCollection.m_value = {Hall(), nullptr};
             return m;
         },
         Header("SearchResponse") + " 92 2a d6 11 ff ff ff ee 92 " + kHall + " c0"},
        {"SearchFailedResponse", [] { return Failure<SearchFailedResponse>(5, 42); },
         Header("SearchFailedResponse") + " 92 05 2a"},
        {"a derived create request writes its own property after those of CreateMessage",
         []
         {
             auto m = Message<RoomCreateMessage>(42);
             // The inherited properties come first, so 93 is followed by 2a, the empty map 80 and
             // only then a2 70 77, the string "pw".
             m->m_password = "pw";
             return m;
         },
         "d6 15 " + IdHex("test.crud.RoomCreateMessage") + " 91 cd 10 92 93 2a 80 a2 70 77"},
    };
}

} // namespace nolva::client::test
