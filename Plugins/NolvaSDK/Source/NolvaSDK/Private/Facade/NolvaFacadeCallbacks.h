// What the facade's operation files share: the kit callbacks that do nothing once the facade is gone or
// stopped, and a kit model cast to the class a record takes.
#pragma once

#include "NolvaNetworkFacade.h"
#include "net/object/MetaClassT.h"
#include "net/object/Object.h"

#include <memory>

template <class KitFailure>
std::function<void(KitFailure)>
UNolvaNetworkFacade::ReportWhileLive(const TWeakObjectPtr<UNolvaNetworkFacade>& Self,
                                     const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    return [Self, OnFailure](KitFailure Failure)
    {
        if (IsLive(Self))
            ReportKitFailure(OnFailure, Failure);
    };
}

template <class KitArgs, class Delegate>
std::function<void(KitArgs)>
UNolvaNetworkFacade::AnswerChannelWhileLive(const TWeakObjectPtr<UNolvaNetworkFacade>& Self, int32 ChannelId,
                                            const Delegate& OnSuccess)
{
    return [Self, ChannelId, OnSuccess](KitArgs)
    {
        if (IsLive(Self))
            OnSuccess.ExecuteIfBound(ChannelId);
    };
}

namespace NolvaFacadeCallbacks
{

// A kit room model as the record of the wanted model class takes it, or none when it is of another class.
template <class T, class From>
std::shared_ptr<T> ModelAs(const std::shared_ptr<From>& Model)
{
    const auto Held = std::static_pointer_cast<nolva::net::object::Object>(Model);
    if (!Held || !Held->IsInstanceOf(nolva::net::object::MetaClassT<T>::GetInstance()))
        return nullptr;
    return std::static_pointer_cast<T>(Held);
}

} // namespace NolvaFacadeCallbacks
