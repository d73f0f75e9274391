// The match-room client of the in-game client, for the customizable room and member classes: a confirmed
// room or member set merges its "properties" entry key by key into the cached model's free properties
// instead of replacing them.
#pragma once

#include "client/match/MatchRoomClient.h"

namespace nolva::client::match
{

// Kept as the match service has it: the merge takes the "properties" entry out of the caller's own request
// message, so the request the caller's success callback sees no longer holds it.
class CustomizableMatchRoomClient : public MatchRoomClient
{
public:
    CustomizableMatchRoomClient();

    // Takes "properties" out of the map; when the target is set and the value is a map object, its
    // string-keyed entries replace or join the target's (values shared, not copied), other keys skipped.
    void MergeCustomProperties(core::util::PropertyMap& properties, core::util::PropertyMap* target) const;

    void
    OnSetResponse(core::request::RequestResult<std::shared_ptr<core::message::SetResponse>> result) override;
    void OnRoomSetMemberResponse(
        core::request::RequestResult<std::shared_ptr<client::room::message::RoomSetMemberResponse>> result)
        override;
};

} // namespace nolva::client::match
