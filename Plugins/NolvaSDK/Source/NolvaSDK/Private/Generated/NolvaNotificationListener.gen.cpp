// Reflection of NolvaNotificationListener.h, as the engine's header tool would generate it.
#include "Replication/NolvaNotificationListener.h"

#include "Generated/NolvaNotificationEventsReflection.h"
#include "Replication/NolvaNotificationListenerObject.h"

// Registers the listener component: the shared room events first, then its channel and its inner
// listener. The pointer to the Listener member is formed inside this named struct because a class
// can name a struct as a friend, which it can't do for the lambda below.
struct FNolvaNotificationListenerReflection
{
    static constexpr auto ListenerMember() { return &UNolvaNotificationListener::Listener; }
};

IMPLEMENT_NOLVA_CLASS(UNolvaNotificationListener, UActorComponent, "/Script/NolvaSDK",
                      [](auto& C)
                      {
                          using L = UNolvaNotificationListener;
                          AddNotificationEventProperties<L>(C);
                          // Set per component in the details panel; graphs can read it but not
                          // assign it.
                          C.Property(TEXT("ChannelId"), &L::ChannelId,
                                     CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
                          C.Property(TEXT("Listener"),
                                     FNolvaNotificationListenerReflection::ListenerMember());
                      })
