// Reflection of NolvaNotificationListenerObject.h, as the engine's header tool would generate it.
#include "Replication/NolvaNotificationListenerObject.h"

#include "Generated/NolvaNotificationEventsReflection.h"

// Registers the listener object, which carries the same room events as the component but is driven
// by calls instead of editor settings. The channel arrives as a parameter of Init, not as a
// reflected property, and a graph can both start and stop the object through the two functions.
IMPLEMENT_NOLVA_CLASS(UNolvaNotificationListenerObject, UObject, "/Script/NolvaSDK",
                      [](auto& C)
                      {
                          using L = UNolvaNotificationListenerObject;
                          AddNotificationEventProperties<L>(C);
                          // Names pair with the parameters of Init by position, so their order
                          // must follow its signature.
                          C.Function(TEXT("Init"), &L::Init, {TEXT("ChannelId"), TEXT("ContextObject")},
                                     FUNC_BlueprintCallable);
                          C.Function(TEXT("StopNotificationListener"), &L::StopNotificationListener, {},
                                     FUNC_BlueprintCallable);
                      })
