// Anchors the client library until its first sources land.
namespace nolva::client
{
void ClientModuleAnchor() {}
} // namespace nolva::client
