// The room service's search and count: the rooms of the connection's listener that meet a condition, each
// answered as a copy without its password, the page cut to fit the channel's body limit.
#include "devserver/room/RoomService.h"

#include "client/core/message/GetCountMessage.h"
#include "client/core/message/GetCountResponse.h"
#include "client/core/message/SearchMessage.h"
#include "client/core/message/SearchResponse.h"
#include "devserver/Crypto.h"
#include "devserver/DevServerLog.h"
#include "devserver/room/RoomParts.h"
#include "devserver/store/ConditionPlan.h"
#include "devserver/store/RecordCopy.h"
#include "devserver/wire/AnswerBytes.h"
#include "net/object/MetaClassT.h"
#include "net/object/WrapperObjectImpl.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

namespace nolva::devserver
{

using namespace room_parts;

// Collects the rooms that Search and Count work on. selection receives the stored models
// themselves and not copies, so a caller must copy a room before it puts it into an answer.
StoreError
RoomService::Select(const Connection& connection,
                    const std::shared_ptr<client::core::model::manager::filter::Condition>& condition,
                    store::ModelStore::Selection& selection) const
{
    store::ConditionPlan plan;
    // Compiled once for all the rooms, so a condition the plan refuses fails even when there are
    // no rooms to match.
    StoreError failure = plan.Compile(RoomClass(), condition, &m_config.m_search);
    if (failure.Failed())
    {
        return failure;
    }
    for (const auto& [id, room] : m_rooms)
    {
        // Rooms of another transport stay out, as FindRoom keeps them out of joins.
        if (room.transport != connection.GetTransport())
        {
            continue;
        }
        if (plan.Matches(*room.model, failure))
        {
            selection.emplace_back(id, room.model);
        }
        else if (failure.Failed())
        {
            // Matches returns false both for no match and for an error, so failure tells them
            // apart; the rooms gathered so far are dropped and no partial result is used.
            selection.clear();
            return failure;
        }
    }
    return {};
}

RoomService::Answer RoomService::Search(Connection& connection, const core_message::SearchMessage& request)
{
    if (const std::int32_t admission = RoomAdmission(connection); admission != 0)
    {
        return m_refusals.Refuse(request, admission, kNotAdmitted);
    }
    store::ModelStore::Selection selection;
    StoreError failure = Select(connection, request.m_condition, selection);
    if (!failure.Failed())
    {
        // Ordering and paging come before copying, so only rooms of the page are encoded.
        failure = store::ModelStore::OrderAndPage(RoomClass(), request.m_order.get(), request.m_offset,
                                                  request.m_limit, selection);
    }
    if (failure.Failed())
    {
        return m_refusals.Refuse(request, failure.code, failure.detail);
    }
    auto response = AnswerTo<core_message::SearchResponse>(request, RoomClass());
    AnswerBytes bytes(*response, 1, m_config.m_search.m_maxAnswerBytes);
    for (const auto& [id, room] : selection)
    {
        std::size_t encoded = 0;
        std::shared_ptr<Object> copy = store::CopyRecord(*room, encoded);
        // encoded is the size CopyRecord reports for this room. The first room that does not fit
        // ends the page: it is left out together with the rest, and the client gets a shorter
        // page, not a refusal. If 10 were selected and the fourth does not fit, 3 are answered.
        if (!bytes.Take(encoded))
        {
            bytes.LogCut("room search", request.m_requestId, response->m_modelCollection.m_value.size(),
                         selection.size());
            break;
        }
        response->m_modelCollection.m_value.push_back(std::move(copy));
    }
    return response;
}

RoomService::Answer RoomService::Count(Connection& connection, const core_message::GetCountMessage& request)
{
    if (const std::int32_t admission = RoomAdmission(connection); admission != 0)
    {
        return m_refusals.Refuse(request, admission, kNotAdmitted);
    }
    store::ModelStore::Selection selection;
    const StoreError failure = Select(connection, request.m_condition, selection);
    if (failure.Failed())
    {
        return m_refusals.Refuse(request, failure.code, failure.detail);
    }
    auto response = AnswerTo<core_message::GetCountResponse>(request, RoomClass());
    // The number of matches as they stand, with no offset, limit or body limit applied.
    response->m_count = static_cast<long long>(selection.size());
    return response;
}

} // namespace nolva::devserver
