#include "client/ingame/network/node/NodeSelectionStrategy.h"

#include "client/core/error/StandardErrorCode.h"
#include "net/object/MetaClassT.h"

namespace nolva::client::ingame::network::node
{

using match::node::model::CustomizableMatchServerNode;

void NodeSelectionStrategy::SearchAndSelect(const std::shared_ptr<core::CRUDClient>& nodeClient,
                                            SelectCallback onSelected, FailureCallback onFailure)
{
    const std::weak_ptr<NodeSelectionStrategy> weakSelf = shared_from_this();
    if (nodeClient == nullptr)
    {
        if (onFailure)
        {
            onFailure(
                RequestFailedEventArgs{core::error::ConnectionError, core::error::ErrorCategory::Client});
        }
        return;
    }
    auto succeeded = [weakSelf, onSelected = std::move(onSelected)](
                         core::request::RequestResult<std::shared_ptr<core::message::SearchResponse>> result)
    {
        if (!onSelected)
        {
            return;
        }
        const std::shared_ptr<NodeSelectionStrategy> self = weakSelf.lock();
        const auto& models = result.message->m_modelCollection.m_value;
        if (self == nullptr || models.empty())
        {
            onSelected(nullptr);
            return;
        }
        const net::object::MetaClass* nodeClass =
            net::object::MetaClassT<CustomizableMatchServerNode>::GetInstance();
        std::vector<NodePtr> nodes;
        nodes.reserve(models.size());
        for (const auto& model : models)
        {
            // Elements of other classes, and nil ones, are no candidates.
            if (model != nullptr && model->IsInstanceOf(nodeClass))
            {
                nodes.push_back(std::static_pointer_cast<CustomizableMatchServerNode>(model));
            }
        }
        onSelected(self->Select(nodes));
    };
    auto failed = [onFailure = std::move(onFailure)](core::request::FailureResult result)
    {
        if (onFailure)
        {
            onFailure(
                RequestFailedEventArgs{result.message->GetErrorCode(), core::error::ErrorCategory::Client});
        }
    };
    nodeClient->Search(m_searchCondition, nullptr, m_searchLimit, 0, std::move(succeeded), std::move(failed),
                       nullptr);
}

} // namespace nolva::client::ingame::network::node
