#include "client/ingame/network/FailureEventArgs.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using nolva::client::core::error::ErrorCategory;
using nolva::client::ingame::network::ContextualFailureEventArgs;

struct Connection
{
    int m_id = 7;
};

// A failure callback may be kept long after it ran; the record it got must not keep the connection alive.
TEST(ContextualFailureEventArgsTest, HoldsTheFailedObjectWeakly)
{
    auto connection = std::make_shared<Connection>();
    std::function<void()> keptCallback;
    {
        ContextualFailureEventArgs<Connection> args(connection, 102, ErrorCategory::Client);
        keptCallback = [args] { (void)args; };
        ASSERT_EQ(args.m_context.lock(), connection);
        EXPECT_EQ(args.m_errorCode, 102);
        EXPECT_EQ(args.m_category, ErrorCategory::Client);
    }
    std::weak_ptr<Connection> watch = connection;
    connection.reset();
    EXPECT_TRUE(watch.expired());
}

} // namespace
