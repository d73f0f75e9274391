/*
 * Both constructors only hand the default processor a socket processor, either one made by the
 * factory for the multi-port number or the caller's own.
 */
#include "net/message/MultiPortMessageChannelProcessor.h"

#include "net/message/ProcessorFactory.h"

namespace nolva::net::message
{

MultiPortMessageChannelProcessor::MultiPortMessageChannelProcessor()
    : DefaultMessageChannelProcessor(SocketProcessorFactory(kProtocolMultiPort))
{
}

MultiPortMessageChannelProcessor::MultiPortMessageChannelProcessor(
    std::unique_ptr<channel::SocketProcessor> socketProcessor)
    : DefaultMessageChannelProcessor(std::move(socketProcessor))
{
}

} // namespace nolva::net::message
