// The parameter-message dispatcher: keys made of the message class and its parameter classes, one handler
// per key, the replace line at DEBUG, and handlers that change the table while they run.
#include "support/MessageClasses.h"

#include "client/core/message/DefaultParameterMessageDispatcher.h"
#include "net/logging/LogManager.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nolva::client::core::test
{
namespace
{

using message::DefaultParameterMessageDispatcher;
using message::MessageHandler;
using message::ParameterNotificationMessage;
using net::object::MetaClass;
using net::object::MetaClassT;
using net::object::Object;

// Registers handlers in a dispatcher, sends it messages whose keys the tests control, and reads
// from a shared list which handler ran. Three metaclasses supply the key parts; GenericA builds a
// message of the first with chosen parameter classes, and Recorder turns a name into a handler
// that appends it to the list. The fixture owns both dispatcher and list, and gtest makes a new
// one for each test, so registrations do not carry over. Dispatch is given a null channel
// throughout. The final test uses no fixture and checks the hash of fixed keys directly.
const MetaClass* ClassA() { return MetaClassT<ParameterNotificationMessage>::GetInstance(); }
const MetaClass* ClassB() { return MetaClassT<net::object::Int32Number>::GetInstance(); }
const MetaClass* ClassC() { return MetaClassT<net::object::StringObject>::GetInstance(); }

// The parameter classes are set on the finished message, so a test can ask for none, for repeats
// or for null slots.
std::shared_ptr<Object> GenericA(std::vector<const MetaClass*> parameters)
{
    auto message = std::make_shared<ParameterNotificationMessage>(0);
    message->m_parameterClasses = std::move(parameters);
    return message;
}

class MessageDispatcherTest : public testing::Test
{
protected:
    // The name is captured by value because the returned function outlives the argument; calls is
    // reached through the fixture pointer.
    MessageHandler Recorder(std::string name)
    {
        return [this, name](std::shared_ptr<net::message::MessageChannel>, std::shared_ptr<Object>)
        { calls.push_back(name); };
    }

    DefaultParameterMessageDispatcher dispatcher;
    std::vector<std::string> calls;
};

// Matching is on the whole key. With A+B and A registered, [B] finds the pair and an empty list
// finds A, while [B, B] and [C, B] find nothing although both contain B. A null slot still counts
// as a parameter, so [null] does not fall back to A.
TEST_F(MessageDispatcherTest, KeysMatchTheClassAndExactlyTheParameterClasses)
{
    dispatcher.AddMessageHandler(ClassA(), ClassB(), Recorder("A+B"));
    dispatcher.AddMessageHandler(ClassA(), Recorder("A"));
    dispatcher.AddMessageHandler(MetaClassT<message::DefaultNotificationMessage>::GetInstance(),
                                 Recorder("plain"));
    struct Case
    {
        const char* name;
        std::shared_ptr<Object> message;
        // Null means that Dispatch must return false and run no handler.
        const char* handler;
    };
    const Case cases[] = {
        {"generic A of [B]", GenericA({ClassB()}), "A+B"},
        {"generic A of [C]", GenericA({ClassC()}), nullptr},
        {"generic A of [B, B]", GenericA({ClassB(), ClassB()}), nullptr},
        {"generic A of [C, B]", GenericA({ClassC(), ClassB()}), nullptr},
        {"generic A of none", GenericA({}), "A"},
        {"generic A with an empty slot", GenericA({nullptr}), nullptr},
        {"generic A with an empty slot after B", GenericA({ClassB(), nullptr}), nullptr},
        {"non-generic class registered alone", std::make_shared<message::DefaultNotificationMessage>(),
         "plain"},
        {"another generic class of [B]", std::make_shared<TestResponse>(ClassB()), nullptr},
        {"no message", nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Emptied for each row, so the list shows only what this message triggered.
        calls.clear();
        const bool dispatched = dispatcher.Dispatch(nullptr, c.message);
        EXPECT_EQ(dispatched, c.handler != nullptr);
        EXPECT_EQ(calls,
                  c.handler != nullptr ? std::vector<std::string>{c.handler} : std::vector<std::string>{});
    }
}

TEST_F(MessageDispatcherTest, HandlerGetsTheChannelAndTheMessage)
{
    std::shared_ptr<Object> seen;
    dispatcher.AddMessageHandler(ClassA(), ClassB(),
                                 [&](std::shared_ptr<net::message::MessageChannel>,
                                     std::shared_ptr<Object> message) { seen = std::move(message); });
    const auto message = GenericA({ClassB()});
    EXPECT_TRUE(dispatcher.Dispatch(nullptr, message));
    // Comparing shared pointers compares addresses, so the handler must get the very same object.
    EXPECT_EQ(seen, message);
}

TEST_F(MessageDispatcherTest, ALaterRegistrationReplacesAndSaysSoAtDebug)
{
    // The capture has to exist before the first registration, or the replace lines would be
    // missed.
    const nolva::test::LogCapture log;
    dispatcher.AddMessageHandler(ClassA(), Recorder("first"));
    dispatcher.AddMessageHandler(ClassA(), Recorder("second"));
    dispatcher.AddMessageHandler(ClassA(), ClassB(), Recorder("first pair"));
    dispatcher.AddMessageHandler(ClassA(), ClassB(), Recorder("second pair"));
    // Four registrations fall on two keys, so two entries remain; only the second registration of
    // each key logs a line, which gives the count of 2 below.
    EXPECT_EQ(dispatcher.GetHandlerCount(), 2u);
    dispatcher.Dispatch(nullptr, GenericA({}));
    dispatcher.Dispatch(nullptr, GenericA({ClassB()}));
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "second pair"}));
    const std::string prefix =
        "MessageDispatcher.AddMessageHandler: replace message handler for messageClass = ";
    EXPECT_EQ(log.Count(prefix), 2u);
    // A key of one class is logged as the bare name and a pair as "[ A, B]", so this text does not
    // also match the pair's line.
    EXPECT_EQ(log.Count(prefix + ClassA()->GetName()), 1u);
    EXPECT_EQ(log.Count(prefix + "[ " + ClassA()->GetName() + ", " + ClassB()->GetName() + "]"), 1u);

    // Raising the level to INFO switches DEBUG off, so the third registration must leave the count
    // at 2.
    net::logging::LogManager::GetInstance()
        .GetLogger("nolva.client.core.message")
        ->SetLevel(net::logging::kInfo);
    dispatcher.AddMessageHandler(ClassA(), Recorder("third"));
    EXPECT_EQ(log.Count(prefix), 2u) << "nothing when DEBUG is disabled";
}

TEST_F(MessageDispatcherTest, RemovalAndLookup)
{
    dispatcher.AddMessageHandler(ClassA(), Recorder("A"));
    dispatcher.AddMessageHandler(ClassA(), ClassB(), Recorder("A+B"));
    dispatcher.RemoveMessageHandler(ClassC());
    dispatcher.RemoveMessageHandler(ClassA(), ClassC());
    EXPECT_EQ(dispatcher.GetHandlerCount(), 2u) << "removing a key without entry changes nothing";

    const MessageHandler found = dispatcher.GetMessageHandler(ClassA());
    ASSERT_TRUE(found);
    // Called directly, without Dispatch; null arguments are fine because Recorder's handler uses
    // neither.
    found(nullptr, nullptr);
    EXPECT_EQ(calls, std::vector<std::string>{"A"});
    EXPECT_FALSE(dispatcher.GetMessageHandler(ClassB())) << "no handler: an empty function";

    dispatcher.RemoveMessageHandler(ClassA(), ClassB());
    // The handler for ClassA alone is still registered here, yet a message of [B] must not fall
    // back to it.
    EXPECT_FALSE(dispatcher.Dispatch(nullptr, GenericA({ClassB()})));
    dispatcher.RemoveMessageHandler(ClassA());
    EXPECT_EQ(dispatcher.GetHandlerCount(), 0u);
}

TEST_F(MessageDispatcherTest, HandlerMayRemoveOrReplaceItsOwnEntryWhileItRuns)
{
    auto state = std::make_shared<std::string>("captured");
    dispatcher.AddMessageHandler(
        ClassA(), ClassB(),
        [this, state](std::shared_ptr<net::message::MessageChannel>, std::shared_ptr<Object>)
        {
            dispatcher.RemoveMessageHandler(ClassA(), ClassB());
            // The running handler's captures must outlive its removal.
            calls.push_back(*state);
        });
    // Drops the test's own reference, so from here the string lives only through the handler's
    // capture. If the dispatcher ran the handler without keeping it alive, the read after the
    // removal would touch a destroyed string.
    state.reset();
    EXPECT_TRUE(dispatcher.Dispatch(nullptr, GenericA({ClassB()})));
    EXPECT_FALSE(dispatcher.Dispatch(nullptr, GenericA({ClassB()})));
    EXPECT_EQ(calls, std::vector<std::string>{"captured"});

    dispatcher.AddMessageHandler(
        ClassA(),
        [this](std::shared_ptr<net::message::MessageChannel>, std::shared_ptr<Object>)
        {
            dispatcher.AddMessageHandler(ClassA(), Recorder("replacement"));
            calls.push_back("original");
        });
    // The first message still runs the original to its end, although it has already replaced
    // itself; the second one reaches the replacement.
    dispatcher.Dispatch(nullptr, GenericA({}));
    dispatcher.Dispatch(nullptr, GenericA({}));
    EXPECT_EQ(calls, (std::vector<std::string>{"captured", "original", "replacement"}));
}

// The template argument supplies the message class of the key and ClassB the parameter, and the
// handler reads m_text without a cast of its own.
TEST_F(MessageDispatcherTest, TypedHandlerReceivesTheConcreteClass)
{
    std::string text;
    dispatcher.AddTypedMessageHandler<TestResponse>(
        ClassB(), [&](std::shared_ptr<net::message::MessageChannel>, std::shared_ptr<TestResponse> response)
        { text = response->m_text; });
    auto response = std::make_shared<TestResponse>(ClassB());
    response->m_text = "typed";
    EXPECT_TRUE(dispatcher.Dispatch(nullptr, response));
    EXPECT_EQ(text, "typed");
}

// For {1} the seed starts at 1, t is 0x9E3779BA, adding 1 << 6 gives 0x9E3779FA, and the xor with
// 1 gives 0x9E3779FB. The two-id case passes 32 bits in its shift, so the seed must be kept in 64
// bits.
TEST(MessageDispatcherKeyHashTest, FollowsTheUnsignedFormula)
{
    struct Case
    {
        const char* name;
        DefaultParameterMessageDispatcher::HandlerKey key;
        std::uint64_t hash;
    };
    // seed = size; per id: t = (uint32)(id + 0x9E3779B9); seed ^= t + (seed << 6) + (seed >> 2).
    const Case cases[] = {
        {"empty", {}, 0},
        {"one", {1}, 0x9E3779FBu},
        {"minus one: wraps in 32 bits, widened without sign", {-1}, 0x9E3779F9u},
        // After the first id the seed is 2 ^ (0x9E3779BA + 128) = 0x9E377A38.
        {"two ids", {1, 2}, 0x9E377A38ull ^ (0x9E3779BBull + (0x9E377A38ull << 6) + (0x9E377A38ull >> 2))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DefaultParameterMessageDispatcher::HandlerKeyHash{}(c.key), c.hash);
    }
}

} // namespace
} // namespace nolva::client::core::test
