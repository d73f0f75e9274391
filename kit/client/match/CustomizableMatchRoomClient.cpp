/*
 * Applies confirmed set requests to the cached room and joined member. Both response handlers
 * recover the original request, check that it named the cached model, and then work in two steps:
 * the free properties are merged by key, and what is left of the request goes to SetProperties.
 */
#include "client/match/CustomizableMatchRoomClient.h"

#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/match/room/model/CustomizableMatchRoomMember.h"
#include "net/object/MetaClassT.h"
#include "net/object/WrapperObjectImpl.h"

namespace nolva::client::match
{

using room::model::CustomizableMatchRoom;
using room::model::CustomizableMatchRoomMember;

CustomizableMatchRoomClient::CustomizableMatchRoomClient()
    : MatchRoomClient(net::object::MetaClassT<CustomizableMatchRoom>::GetInstance(),
                      net::object::MetaClassT<CustomizableMatchRoomMember>::GetInstance())
{
}

void CustomizableMatchRoomClient::MergeCustomProperties(core::util::PropertyMap& properties,
                                                        core::util::PropertyMap* target) const
{
    const auto entry = properties.find("properties");
    if (entry == properties.end())
    {
        return;
    }
    // The class check has to come before the static_cast; a null or differently typed value
    // becomes a null map, which merges nothing.
    const auto* map =
        entry->second != nullptr && entry->second->IsInstanceOf(
                                        net::object::MetaClassT<net::object::ObjectMapObject>::GetInstance())
            ? static_cast<const net::object::ObjectMapObject*>(entry->second.get())
            : nullptr;
    if (target != nullptr && map != nullptr)
    {
        const auto* stringClass = net::object::MetaClassT<net::object::StringObject>::GetInstance();
        for (const auto& [key, value] : map->m_value)
        {
            if (key != nullptr && key->IsInstanceOf(stringClass))
            {
                (*target)[static_cast<const net::object::StringObject&>(*key).m_value] = value;
            }
        }
    }
    // Erased even when nothing was merged, so the entry does not reach the SetProperties call that
    // follows in ApplyConfirmed.
    properties.erase(entry);
}

namespace
{

// The confirmed set's properties onto the cached model when it is the one the request named.
template <class Custom, class Model>
void ApplyConfirmed(const CustomizableMatchRoomClient& client, core::util::PropertyMap& properties,
                    std::int64_t primaryKey, const std::shared_ptr<Model>& model)
{
    // The cached model may have changed since the request was sent: a set confirmed for key 7
    // leaves a cached model with key 8 alone, and the request's map then stays whole.
    if (properties.empty() || model == nullptr || model->GetPrimaryKey() != primaryKey)
    {
        return;
    }
    auto* custom = dynamic_cast<Custom*>(model.get());
    // Must run before SetProperties. With {a: 1, b: 2} cached and {b: 3} requested, the free
    // properties become {a: 1, b: 3}. A model of another class passes a null target, which only
    // removes the entry.
    client.MergeCustomProperties(properties, custom != nullptr ? &custom->m_properties : nullptr);
    core::util::SetProperties(model, properties);
}

} // namespace

void CustomizableMatchRoomClient::OnSetResponse(
    core::request::RequestResult<std::shared_ptr<core::message::SetResponse>> result)
{
    if (const auto request = std::dynamic_pointer_cast<core::message::SetMessage>(result.request))
    {
        ApplyConfirmed<CustomizableMatchRoom>(*this, request->m_properties, request->m_primaryKey,
                                              GetRoomData()->GetRoom());
    }
}

void CustomizableMatchRoomClient::OnRoomSetMemberResponse(
    core::request::RequestResult<std::shared_ptr<client::room::message::RoomSetMemberResponse>> result)
{
    if (const auto request =
            std::dynamic_pointer_cast<client::room::message::RoomSetMemberMessage>(result.request))
    {
        ApplyConfirmed<CustomizableMatchRoomMember>(*this, request->m_properties, request->m_primaryKey,
                                                    GetRoomData()->GetJoinedMember());
    }
}

} // namespace nolva::client::match
