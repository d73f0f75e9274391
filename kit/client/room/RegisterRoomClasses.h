// Makes every class of the room service known before a connection opens: the room models and messages in
// the class registry, the four relay serializers in the serialization manager, the room error formatter
// in the formatter list. Each step may run again: nothing is made or appended twice.
#pragma once

namespace nolva::client::room
{

// Runs the core registration first. Game thread, before any connection reads; takes no lock.
void RegisterRoomClasses();

} // namespace nolva::client::room
