// Node selection: the search it sends, what it does with each kind of answer (a table), a strategy gone
// before the answer, empty callbacks; and the random strategy's draws: Lemire's rejection path with
// injected draws, one node with one draw, a reseed per call, and a chi-square test over 3000 calls.
#include "client/ingame/network/node/RandomNodeSelectionStrategy.h"

#include "client/core/message/SearchFailedResponse.h"
#include "client/match/RegisterMatchClasses.h"
#include "client/match/node/CustomizableMatchNodeClient.h"
#include "client/match/node/model/MatchServerNode.h"
#include "support/ClientTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nolva::client::ingame::network::node
{
namespace
{

using core::message::SearchFailedResponse;
using core::message::SearchMessage;
using core::message::SearchResponse;
using match::node::model::CustomizableMatchServerNode;
using match::node::model::MatchServerNode;
using net::object::MetaClassT;

// The key is more than an identity: the chi-square test builds nodes 0, 1 and 2 and uses the key
// of the chosen one as an index into its counts.
NodePtr MakeNode(std::int64_t key)
{
    auto node = std::make_shared<CustomizableMatchServerNode>();
    node->m_primaryKey = key;
    node->m_host = "h" + std::to_string(key);
    return node;
}

// Draws from a fixed list, counting them; past its end the list fails the test.
struct ListedDraws
{
    std::vector<std::uint32_t> values;
    std::size_t used = 0;

    // The returned function holds a plain pointer to this object, so the list must outlive it.
    // Functions from repeated calls share one position: a second one continues where the first
    // stopped, which the reseed test relies on.
    std::function<std::uint32_t()> Draw()
    {
        return [this]
        {
            // ADD_FAILURE marks the test as failed without leaving it, so a value still has to be
            // returned here instead of reading past the end.
            if (used >= values.size())
            {
                ADD_FAILURE() << "more draws than listed";
                return 0u;
            }
            return values[used++];
        };
    }
};

// The random strategy, recording what Select was given.
class RecordingStrategy : public RandomNodeSelectionStrategy
{
public:
    using RandomNodeSelectionStrategy::RandomNodeSelectionStrategy;

    // Records the size before the choice is made. One entry of 0 therefore means that Select ran
    // with an empty list, while no entry at all means that it was never reached.
    NodePtr Select(const std::vector<NodePtr>& nodes) override
    {
        selected.push_back(nodes.size());
        return RandomNodeSelectionStrategy::Select(nodes);
    }

    std::vector<std::size_t> selected;
};

class NodeSelectionTest : public testing::Test
{
protected:
    // The members are built before this body runs, so channel and dispatcher exist when the client
    // is given them. gtest makes a new fixture for each test, so the registration is repeated
    // within one process.
    NodeSelectionTest()
    {
        match::RegisterMatchClasses();
        client->Initialize(connection.channel, connection.requestDispatcher);
    }

    // Sends one search and gathers both outcomes in the fixture. Nothing is reset here, so a test
    // that starts several searches must clear the members itself or count the earlier results in.
    void Start(const std::shared_ptr<NodeSelectionStrategy>& strategy)
    {
        strategy->SearchAndSelect(
            client,
            [this](NodePtr node)
            {
                // A null node is also a valid selection. The counter is what tells "called with
                // null" from "not called", since chosen is null in both cases.
                ++selections;
                chosen = node;
            },
            [this](RequestFailedEventArgs args) { failures.push_back(args); });
    }

    // Plays the server: it stamps the answer with the id of the last request sent, so it must
    // follow Start. Responses and failures are tried with separate casts, each setting the id
    // through its own base class.
    void Answer(const std::shared_ptr<net::object::Object>& answer)
    {
        if (auto* response = dynamic_cast<core::message::ResponseMessage*>(answer.get()))
        {
            response->SetRequestId(connection.LastRequestId());
        }
        if (auto* failure = dynamic_cast<core::message::FailureMessage*>(answer.get()))
        {
            failure->SetRequestId(connection.LastRequestId());
        }
        connection.channel->Deliver(answer);
    }

    // Declared before the client, so it is destroyed after the fixture has released its reference
    // to the client, which was initialised with this connection's channel and dispatcher.
    core::test::TestConnection connection;
    std::shared_ptr<match::CustomizableMatchNodeClient> client =
        std::make_shared<match::CustomizableMatchNodeClient>();
    int selections = 0;
    NodePtr chosen;
    std::vector<RequestFailedEventArgs> failures;
};

// Elements go into the response as given, nulls and nodes of other classes included; the strategy
// has to sort them out.
std::shared_ptr<SearchResponse> Found(std::vector<std::shared_ptr<net::object::Object>> models)
{
    auto response = std::make_shared<SearchResponse>(MetaClassT<CustomizableMatchServerNode>::GetInstance());
    response->m_modelCollection.m_value = {models.begin(), models.end()};
    return response;
}

TEST_F(NodeSelectionTest, TheSearchAsksForTenNodesWithoutConditionOrOrder)
{
    Start(std::make_shared<RandomNodeSelectionStrategy>());
    const auto sent = std::dynamic_pointer_cast<SearchMessage>(connection.channel->DecodeLastSent());
    // A message of another class would make the cast yield null; the assertion ends the test
    // before the fields are read.
    ASSERT_NE(sent, nullptr);
    EXPECT_TRUE(connection.channel->GetSent().back().reliable);
    EXPECT_EQ(sent->m_parameterClasses, std::vector<const net::object::MetaClass*>{
                                            MetaClassT<CustomizableMatchServerNode>::GetInstance()});
    EXPECT_EQ(sent->m_limit, 10);
    EXPECT_EQ(sent->m_offset, 0);
    EXPECT_EQ(sent->m_condition, nullptr);
    EXPECT_EQ(sent->m_order, nullptr);
}

// All rows share one client, and each row answers its own request. The rows separate three
// endings: a null without Select when there are no models, a null after Select when none of them
// fits, and a failure that leaves the selection callback alone.
TEST_F(NodeSelectionTest, EachKindOfAnswer)
{
    const struct Case
    {
        const char* name;
        std::function<std::shared_ptr<net::object::Object>()> answer;
        // What Select was given, one entry per call.
        std::vector<std::size_t> selected;
        // Whether the selection callback gets a node or null. It is read only in rows without a
        // failure code.
        bool chosen;
        std::optional<std::int32_t> failure;
    } cases[] = {
        {"no models: null without Select", [] { return Found({}); }, {}, false, std::nullopt},
        {"only nodes of another class: Select with none, null",
         [] {
             return Found({std::make_shared<MatchServerNode>(), std::make_shared<MatchServerNode>()});
         },
         {0},
         false,
         std::nullopt},
        {"a nil element and a plain node are skipped",
         [] {
             return Found({nullptr, std::make_shared<MatchServerNode>(), MakeNode(4)});
         },
         {1},
         true,
         std::nullopt},
        {"three nodes: one is chosen",
         [] {
             return Found({MakeNode(1), MakeNode(2), MakeNode(3)});
         },
         {3},
         true,
         std::nullopt},
        {"a refusal with code 5 reaches only the failure callback",
         []
         {
             auto failure = std::make_shared<SearchFailedResponse>(
                 MetaClassT<CustomizableMatchServerNode>::GetInstance());
             failure->m_errorCode = 5;
             return failure;
         },
         {},
         false,
         5},
        {"an answer of the wrong class fails with 8",
         []
         {
             return std::make_shared<core::message::SetResponse>(
                 MetaClassT<CustomizableMatchServerNode>::GetInstance());
         },
         {},
         false,
         8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The callbacks of every row write to the same members, so a result left from the row
        // before would count here.
        selections = 0;
        chosen = nullptr;
        failures.clear();
        // A new strategy gives each row an empty record. The local pointer also keeps it alive
        // until the answer arrives; without an owner the selection would be null.
        const auto strategy = std::make_shared<RecordingStrategy>();
        Start(strategy);
        Answer(c.answer());
        EXPECT_EQ(strategy->selected, c.selected);
        // A failure and a selection exclude each other: a failed search must call the failure
        // callback once and the selection callback not at all.
        if (c.failure)
        {
            EXPECT_EQ(selections, 0);
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0].m_errorCode, *c.failure);
            EXPECT_EQ(failures[0].m_category, core::error::ErrorCategory::Client);
            continue;
        }
        EXPECT_TRUE(failures.empty());
        EXPECT_EQ(selections, 1);
        // Only null or not null is compared, because with three nodes the random strategy may
        // return any of them.
        EXPECT_EQ(chosen != nullptr, c.chosen);
    }
}

// The callbacks outlive the strategy. A successful answer still reports, but with null although a
// usable node was in it, and a failure passes through with its code unchanged.
TEST_F(NodeSelectionTest, AStrategyGoneBeforeTheAnswer)
{
    auto strategy = std::make_shared<RecordingStrategy>();
    Start(strategy);
    // Drops the test's only reference. The null expected below shows that the pending request does
    // not keep the strategy alive.
    strategy.reset();
    Answer(Found({MakeNode(1)}));
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(chosen, nullptr);

    strategy = std::make_shared<RecordingStrategy>();
    Start(strategy);
    strategy.reset();
    auto failure =
        std::make_shared<SearchFailedResponse>(MetaClassT<CustomizableMatchServerNode>::GetInstance());
    failure->m_errorCode = 9;
    Answer(failure);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].m_errorCode, 9);
}

// Calling an empty std::function throws std::bad_function_call, so each callback has to be checked
// before its call, on the success path and on the failure path alike.
TEST_F(NodeSelectionTest, EmptyCallbacksAreSkipped)
{
    const auto strategy = std::make_shared<RandomNodeSelectionStrategy>();
    strategy->SearchAndSelect(client, nullptr, nullptr);
    EXPECT_NO_THROW(Answer(Found({MakeNode(1)})));
    strategy->SearchAndSelect(client, nullptr, nullptr);
    auto failure =
        std::make_shared<SearchFailedResponse>(MetaClassT<CustomizableMatchServerNode>::GetInstance());
    failure->m_errorCode = 5;
    EXPECT_NO_THROW(Answer(failure));
    // Both requests are closed although nobody was told of their outcome.
    EXPECT_TRUE(client->GetPendingRequestIds().empty());
}

// Without a client the failure comes during the call itself, with code 11 and no request. The
// second half needs a strategy owned by a shared_ptr, and the empty channel at the end covers both
// halves.
TEST_F(NodeSelectionTest, NoNodeClientFailsAtOnceAndAnUnsharedStrategyThrows)
{
    const auto strategy = std::make_shared<RandomNodeSelectionStrategy>();
    strategy->SearchAndSelect(
        nullptr, [this](NodePtr) { ++selections; },
        [this](RequestFailedEventArgs args) { failures.push_back(args); });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].m_errorCode, 11);
    EXPECT_EQ(failures[0].m_category, core::error::ErrorCategory::Client);
    EXPECT_EQ(selections, 0);

    // An object on the stack has no shared owner from which a weak or shared pointer to it could
    // be made.
    RandomNodeSelectionStrategy unshared;
    EXPECT_THROW(unshared.SearchAndSelect(client, nullptr, nullptr), std::bad_weak_ptr);
    EXPECT_TRUE(connection.channel->GetSent().empty());
}

// A draw is multiplied by n; the high half of the product is the index and the low half decides on
// refusal. For n = 3 the draw 0x80000000 gives 0x180000000: high 1, low 0x80000000, accepted as
// index 1.
TEST(RandomNodeSelectionTest, LemireRejectsTheBiasedLowProducts)
{
    const struct
    {
        const char* name;
        std::uint64_t n;
        std::vector<std::uint32_t> draws;
        // The last draw for n = 2^31 + 1 sits on the boundary: its product has high half
        // 0x80000000 and low half 2^31 - 1, equal to the threshold. It is accepted, so only a
        // strictly smaller low half is refused.
        std::uint64_t index;
    } cases[] = {
        // n = 3: 2^32 mod 3 = 1, so only a low product of 0 is refused.
        {"n = 3, a zero draw is refused", 3, {0, 0x80000000u}, 1},
        {"n = 3, the top draw", 3, {0xffffffffu}, 2},
        // n = 2^31 + 1: the threshold is 2^31 - 1; draw 2 gives low product 2 and is refused.
        {"n = 2^31 + 1, two refusals", 0x80000001ULL, {2, 0, 0xffffffffu}, 0x80000000ULL},
        {"n = 1: one draw, index 0", 1, {0}, 0},
        // n - 1 beyond 32 bits: two draws per try, the first in the high half; threshold 1.
        {"n = 2^32 + 1, a refused pair, then high 1", 0x100000001ULL, {0, 0, 1, 0}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ListedDraws draws{c.draws};
        EXPECT_EQ(RandomNodeSelectionStrategy::DrawIndex(c.n, draws.Draw()), c.index);
        // Every listed draw must be used: fewer would mean that a refusal was missed.
        EXPECT_EQ(draws.used, c.draws.size());
    }
}

// A single node is no shortcut past the generator: it still costs one seed and one draw. Both
// calls read from one list, so the count goes 1, then 2, while the seeds go 100, then 101.
TEST(RandomNodeSelectionTest, OneNodeTakesOneDrawAndEveryCallReseeds)
{
    std::vector<std::uint32_t> seeds;
    std::uint32_t nextSeed = 100;
    ListedDraws draws{{0xdeadbeefu, 0x12345678u}};
    NodeSelectionRandomness randomness;
    randomness.readSeed = [&] { return nextSeed++; };
    randomness.makeDraws = [&](std::uint32_t seed)
    {
        seeds.push_back(seed);
        return draws.Draw();
    };
    const auto strategy = std::make_shared<RandomNodeSelectionStrategy>(randomness);
    const NodePtr only = MakeNode(1);
    EXPECT_EQ(strategy->Select({only}), only);
    EXPECT_EQ(draws.used, 1u);
    EXPECT_EQ(strategy->Select({only}), only);
    EXPECT_EQ(draws.used, 2u);
    EXPECT_EQ(seeds, (std::vector<std::uint32_t>{100, 101}));
    EXPECT_EQ(strategy->Select({}), nullptr);
    EXPECT_EQ(seeds.size(), 2u) << "no nodes, no seed read";
}

// Only the seed source is replaced, so the strategy's own generator is measured. As every call
// reseeds, the 3000 choices come from the seeds 1 to 3000 and not from one long sequence.
TEST(RandomNodeSelectionTest, ThreeNodesAreChosenEvenlyOverThreeThousandCalls)
{
    std::uint32_t nextSeed = 1;
    NodeSelectionRandomness randomness;
    randomness.readSeed = [&] { return nextSeed++; };
    const auto strategy = std::make_shared<RandomNodeSelectionStrategy>(randomness);
    const std::vector<NodePtr> nodes = {MakeNode(0), MakeNode(1), MakeNode(2)};
    std::array<int, 3> counts{};
    constexpr int kCalls = 3000;
    for (int i = 0; i < kCalls; ++i)
    {
        const NodePtr node = strategy->Select(nodes);
        ASSERT_NE(node, nullptr);
        ++counts[static_cast<std::size_t>(node->m_primaryKey)];
    }
    double chiSquare = 0;
    const double expected = kCalls / 3.0;
    for (const int count : counts)
    {
        // Counts of 1050, 1000 and 950 add 2.5 + 0 + 2.5 = 5.0 and pass; 1070, 1000 and 930 give
        // 9.8 and fail.
        chiSquare += (count - expected) * (count - expected) / expected;
    }
    // The 1 % critical value of chi-square with two degrees of freedom.
    EXPECT_LT(chiSquare, 9.210) << counts[0] << " " << counts[1] << " " << counts[2];
}

// With the default seed source the result cannot be foretold, so only membership in the list is
// checked.
TEST(RandomNodeSelectionTest, TheDefaultSourceChoosesAmongTheNodes)
{
    const auto strategy = std::make_shared<RandomNodeSelectionStrategy>();
    const std::vector<NodePtr> nodes = {MakeNode(0), MakeNode(1)};
    for (int i = 0; i < 20; ++i)
    {
        const NodePtr node = strategy->Select(nodes);
        EXPECT_TRUE(node == nodes[0] || node == nodes[1]);
    }
}

} // namespace
} // namespace nolva::client::ingame::network::node
