// Searches end to end over each room protocol: one table of conditions, orders, limits and offsets with the
// keys each must find, searches on fields the model lacks, and an answer far larger than one reliable-UDP
// packet, also through a relay that loses one of its fragments.
#include "support/E2eCrudSupport.h"

#include "client/core/error/StandardErrorCode.h"
#include "client/core/message/SearchFailedResponse.h"
#include "client/core/model/manager/filter/And.h"
#include "client/core/model/manager/filter/Field.h"
#include "client/core/model/manager/filter/IsNotNull.h"
#include "client/core/model/manager/filter/IsNull.h"
#include "client/core/model/manager/filter/Like.h"
#include "client/core/model/manager/filter/Or.h"
#include "client/core/model/manager/filter/TextFilter.h"
#include "client/core/model/manager/filter/builder/ConditionBuilder.h"
#include "client/core/model/manager/filter/builder/ExpectingFieldClause.h"
#include "client/core/model/manager/filter/builder/FieldClauseBuilder.h"
#include "net/channel/RUDPPacket.h"
#include "support/LossyUdpRelay.h"
#include "support/WireBytes.h"

#include <set>

namespace nolva::e2e::test
{
namespace
{

namespace codes = client::core::error;
using filter::builder::ConditionBuilder;
using filter::builder::FieldClauseBuilder;
using net::object::ToObject;
using ConditionPtr = std::shared_ptr<filter::Condition>;

// Runs searches through the fixture's Search and compares the records that come back with keys
// worked out by hand. The small helpers build conditions and orders, SearchCases gathers them into
// a table, and one test walks that table over a single load of records. Records must be created
// before a search, and expected keys rest on creation order: the row at index i gets key i + 1.
// The last two tests share LargeRows and ExpectLargeAnswer, one on a direct connection and one
// through a relay that drops a packet.
std::shared_ptr<FieldClauseBuilder> Where(const std::string& field)
{
    return ConditionBuilder::Create()->Where(field);
}

std::shared_ptr<filter::Field> FieldOf(const std::string& name)
{
    return std::make_shared<filter::Field>(name);
}

std::shared_ptr<filter::Order> Ascending(const std::string& field)
{
    return std::make_shared<filter::Order>(field, filter::OrderType::Ascending);
}

std::shared_ptr<filter::Order> Descending(const std::string& field)
{
    return std::make_shared<filter::Order>(field, filter::OrderType::Descending);
}

// The order of the elements is the order in which they must appear in the text, so it is kept as
// given. The vector is taken by value so that each text can be moved into its filter.
ConditionPtr LikeOf(const std::string& field,
                    std::vector<std::pair<filter::TextFilterType, std::string>> elements)
{
    filter::TextFilterList filters;
    for (auto& [type, text] : elements)
    {
        filters.push_back(std::make_shared<filter::TextFilter>(type, std::move(text)));
    }
    return std::make_shared<filter::Like>(FieldOf(field), std::move(filters));
}

// One row of the search table. A null condition selects every record, a null order leaves key
// order, and a limit or offset of 0 or less has no effect.
struct SearchCase
{
    const char* name;
    ConditionPtr condition;
    std::shared_ptr<filter::Order> order;
    std::int32_t limit;
    std::int32_t offset;
    // Compared as a sequence, so it states the order of the answer as well as its content.
    Keys expected;
};

// A case of the condition alone: no order, no limit, no offset.
SearchCase Filtered(const char* name, ConditionPtr condition, Keys expected)
{
    return {name, std::move(condition), nullptr, 0, 0, std::move(expected)};
}

// A case of order, limit and offset over every record.
SearchCase Paged(const char* name, std::shared_ptr<filter::Order> order, std::int32_t limit,
                 std::int32_t offset, Keys expected)
{
    return {name, nullptr, std::move(order), limit, offset, std::move(expected)};
}

// Over SixPlayers: key level score ratio name active nick
//                   1    1   100  0.5  alpha    yes  "al"
//                   2    5     3  2.5  bravo    no   null
//                   3    3   300  1.5  charlie  yes  "chuck"
//                   4    5    50  0.25 delta    yes  null
//                   5    2     2  3.0  echo     no   "eko"
//                   6    4     4  1.0  a%b_c    yes  ""
std::vector<SearchCase> SearchCases()
{
    using filter::TextFilterType;
    // A gap in a Like pattern. Gap, "l", gap, "a" finds alpha and delta: both have an l, and both
    // end in a because the pattern closes with a literal instead of a gap.
    const auto any = std::make_pair(TextFilterType::AnyText, std::string());
    const auto literal = [](std::string text)
    { return std::make_pair(TextFilterType::Literal, std::move(text)); };
    // Keys 1 and 3. Joined by And with noNickOrChuck, which selects 2, 3 and 4, only key 3 is
    // left.
    const ConditionPtr levelOneOrThree = std::make_shared<filter::Or>(filter::ConditionVector{
        Where("level")->Equals(ToObject(1))->Build(), Where("level")->Equals(ToObject(3))->Build()});
    const ConditionPtr noNickOrChuck = std::make_shared<filter::Or>(
        filter::ConditionVector{std::make_shared<filter::IsNull>(FieldOf("nick")),
                                Where("nick")->Equals(ToObject("chuck"))->Build()});
    // Selects 1, 3, 4 and 6, whose scores are 100, 300, 50 and 4. The last case sorts them by
    // descending score to 3, 1, 4, 6, skips one and takes two, which gives 1 and 4; paging before
    // sorting or filtering would give other keys.
    const ConditionPtr activeOnly = Where("active")->Equals(ToObject(true))->Build();
    // Record 4 scores exactly 50, so it is found only if the bound itself counts.
    const ConditionPtr activeWithScore = Where("active")
                                             ->Equals(ToObject(true))
                                             ->And()
                                             ->Where("score")
                                             ->GreaterThanEquals(ToObject(50LL))
                                             ->Build();
    // Each side finds one record the other misses: ratio 0.25 is key 4 and echo is key 5.
    const ConditionPtr lowRatioOrEcho =
        Where("ratio")->LessThan(ToObject(0.3))->Or()->Where("name")->Equals(ToObject("echo"))->Build();
    // Or [And [level 5, active], name alpha]
    const ConditionPtr fiveAndActiveOrAlpha = Where("level")
                                                  ->Equals(ToObject(5))
                                                  ->And()
                                                  ->Where("active")
                                                  ->Equals(ToObject(true))
                                                  ->Or()
                                                  ->Where("name")
                                                  ->Equals(ToObject("alpha"))
                                                  ->Build();
    // The expected keys are chosen to tell close rules apart. If Or bound tighter than And,
    // fiveAndActiveOrAlpha would lose key 1, whose level is not 5. Records 2 and 4 tie on level 5
    // and stay in the order 2, 4 in both directions, so a descending answer is not the ascending
    // one reversed. Sorting by name puts a%b_c before alpha because the byte for % is lower than
    // the one for l. Limit 2 with offset 3 skips keys 1 to 3 and returns 4 and 5.
    return {
        Filtered("no condition: every record in key order", nullptr, {1, 2, 3, 4, 5, 6}),
        Filtered("Equals on an int", Where("level")->Equals(ToObject(5))->Build(), {2, 4}),
        Filtered("Equals on a bool", Where("active")->Equals(ToObject(false))->Build(), {2, 5}),
        Filtered("Equals on a text", Where("name")->Equals(ToObject("charlie"))->Build(), {3}),
        Filtered("NotEquals", Where("level")->NotEquals(ToObject(5))->Build(), {1, 3, 5, 6}),
        Filtered("GreaterThan on a long long with an int", Where("score")->GreaterThan(ToObject(50))->Build(),
                 {1, 3}),
        Filtered("LessThanEquals on a double", Where("ratio")->LessThanEquals(ToObject(1.0))->Build(),
                 {1, 4, 6}),
        Filtered("GreaterThanEquals on a double with an int",
                 Where("ratio")->GreaterThanEquals(ToObject(2))->Build(), {2, 5}),
        Filtered("BetweenInclusive",
                 Where("score")->BetweenInclusive(ToObject(3LL), ToObject(100LL))->Build(), {1, 2, 4, 6}),
        Filtered("And", activeWithScore, {1, 3, 4}),
        Filtered("Or", lowRatioOrEcho, {4, 5}),
        Filtered("And binds tighter than Or", fiveAndActiveOrAlpha, {1, 4}),
        Filtered("And over two Or built directly",
                 std::make_shared<filter::And>(filter::ConditionVector{levelOneOrThree, noNickOrChuck}), {3}),
        Filtered("field to field", Where("level")->GreaterThanEqualsField(FieldOf("score"))->Build(),
                 {2, 5, 6}),
        Filtered("field to field, equal", Where("level")->EqualsField(FieldOf("score"))->Build(), {5, 6}),
        Filtered("field to field inside a Value", Where("level")->LessThan(FieldOf("score"))->Build(),
                 {1, 3, 4}),
        Filtered("IsNull on the shared pointer", Where("nick")->IsNull()->Build(), {2, 4}),
        Filtered("IsNotNull: an empty text is a value", Where("nick")->IsNotNull()->Build(), {1, 3, 5, 6}),
        Filtered("NotEquals selects no null", Where("nick")->NotEquals(ToObject("al"))->Build(), {3, 5, 6}),
        Filtered("IsNull or a text match",
                 Where("nick")->IsNull()->Or()->Where("name")->EndsWith("a")->Build(), {1, 2, 4}),
        Filtered("StartsWith", Where("name")->StartsWith("a")->Build(), {1, 6}),
        Filtered("EndsWith", Where("name")->EndsWith("o")->Build(), {2, 5}),
        Filtered("Contains takes % and _ literally", Where("name")->Contains("%b_")->Build(), {6}),
        Filtered("Like is case-sensitive", Where("name")->StartsWith("A")->Build(), {}),
        Filtered("Like on the shared pointer skips nulls", Where("nick")->Contains("")->Build(),
                 {1, 3, 5, 6}),
        Filtered("Like of one literal is the whole text", LikeOf("name", {literal("echo")}), {5}),
        Filtered("Like with two gaps", LikeOf("name", {any, literal("l"), any, literal("a")}), {1, 4}),
        Filtered("nothing matches", Where("name")->Equals(ToObject("zulu"))->Build(), {}),
        Paged("ascending by a long long", Ascending("score"), 0, 0, {5, 2, 6, 4, 1, 3}),
        Paged("descending by a double", Descending("ratio"), 0, 0, {5, 2, 3, 6, 1, 4}),
        Paged("ties keep key order ascending", Ascending("level"), 0, 0, {1, 5, 3, 6, 2, 4}),
        Paged("ties keep key order descending", Descending("level"), 0, 0, {2, 4, 6, 3, 5, 1}),
        Paged("null first ascending", Ascending("nick"), 0, 0, {2, 4, 6, 1, 3, 5}),
        Paged("null last descending", Descending("nick"), 0, 0, {5, 3, 1, 6, 2, 4}),
        Paged("ascending by a text, bytewise", Ascending("m_name"), 0, 0, {6, 1, 2, 3, 4, 5}),
        Paged("ascending by a bool", Ascending("active"), 0, 0, {2, 5, 1, 3, 4, 6}),
        Paged("a limit", nullptr, 2, 0, {1, 2}),
        Paged("a limit and an offset", nullptr, 2, 3, {4, 5}),
        Paged("limit 0 is no limit", nullptr, 0, 4, {5, 6}),
        Paged("a negative limit and offset", nullptr, -1, -3, {1, 2, 3, 4, 5, 6}),
        Paged("an offset past the end", nullptr, 0, 10, {}),
        Paged("a limit past the end", nullptr, 10, 4, {5, 6}),
        {"condition, order, limit and offset together", activeOnly, Descending("score"), 2, 1, {1, 4}},
    };
}

TEST_P(CrudTest, SearchFindsTheKeysOfEachCase)
{
    // One load serves every case, since a search changes no record.
    CreateAll(SixPlayers());
    for (const SearchCase& c : SearchCases())
    {
        SCOPED_TRACE(c.name);
        const auto found = Search(c.condition, c.order, c.limit, c.offset);
        // A failed assertion here leaves the whole test, so later cases do not run; a wrong key
        // list below only marks its own case and the loop goes on.
        ASSERT_NE(found.response, nullptr) << "code " << found.code;
        EXPECT_EQ(KeysOf(*found.response), c.expected);
    }
}

TEST_P(CrudTest, SearchAnswersWithWholeCopiesOfTheRecords)
{
    CreateAll(SixPlayers());
    const auto found = Search(nullptr, Descending("score"), 3, 0);
    ASSERT_NE(found.response, nullptr) << "code " << found.code;
    // The three highest scores are 300, 100 and 50. This must hold before the loop below, which
    // steps an iterator three times without looking for the end.
    ASSERT_EQ(KeysOf(*found.response), (Keys{3, 1, 4}));
    auto model = found.response->m_modelCollection.m_value.begin();
    for (const long long key : {3, 1, 4})
    {
        SCOPED_TRACE(key);
        // Keys start at 1 and the rows at 0, hence key - 1.
        ExpectPlayer(*model++, key, SixPlayers()[static_cast<std::size_t>(key - 1)]);
    }
}

TEST_P(CrudTest, SearchOnAFieldTheModelLacksFailsWithNoSuchProperty)
{
    struct Case
    {
        const char* name;
        ConditionPtr condition;
        std::shared_ptr<filter::Order> order;
    };
    // Each case puts the unknown field in a different place, so the check of names has to reach
    // both sides of a comparison, nested conditions and the order. In the nested case And binds
    // first, giving level 1 or (active and rank not null). Record 1 already meets the left side,
    // yet the search must still be refused.
    const Case cases[] = {
        {"a comparison", Where("rank")->Equals(ToObject(1))->Build(), nullptr},
        {"the right side of a field to field", Where("level")->LessThanField(FieldOf("rank"))->Build(),
         nullptr},
        {"a field inside a Value", Where("level")->LessThan(FieldOf("rank"))->Build(), nullptr},
        {"a null test deep in Or and And",
         Where("level")
             ->Equals(ToObject(1))
             ->Or()
             ->Where("active")
             ->Equals(ToObject(true))
             ->And()
             ->Where("rank")
             ->IsNotNull()
             ->Build(),
         nullptr},
        {"a text match", Where("title")->Contains("x")->Build(), nullptr},
        {"the order", nullptr, Ascending("rank")},
        {"the order, with a good condition", Where("level")->Equals(ToObject(1))->Build(),
         Descending("m_rank")},
    };
    CreateAll(SixPlayers());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto refused = Search(c.condition, c.order, 0, 0);
        EXPECT_EQ(refused.response, nullptr);
        EXPECT_EQ(refused.code, codes::NoSuchProperty);
        // The code alone could come with another kind of failure; the cast also pins the message
        // type, and gives null if no failure arrived.
        EXPECT_NE(std::dynamic_pointer_cast<crud_message::SearchFailedResponse>(refused.failure), nullptr);
    }
    // The connection and the store are as they were.
    const auto found = Search(nullptr, nullptr, 0, 0);
    ASSERT_NE(found.response, nullptr);
    EXPECT_EQ(KeysOf(*found.response), (Keys{1, 2, 3, 4, 5, 6}));
}

// Fifty records of 100-byte names with distinct scores: their search answer is several reliable-UDP packets.
constexpr int kLargeCount = 50;

// The index in the prefix makes each name unique, and the padding brings it to exactly 100
// characters.
std::string LongName(int index)
{
    std::string name = "player-" + std::to_string(index) + "-";
    while (name.size() < 100)
    {
        // The letter depends on position and index, so text that is shifted or taken from another
        // record shows up in a comparison. For index 0 the prefix "player-0-" has 9 characters and
        // the padding starts at j; for index 1 it starts at k.
        name.push_back(static_cast<char>('a' + (name.size() + static_cast<std::size_t>(index)) % 26));
    }
    return name;
}

std::vector<PlayerRow> LargeRows()
{
    std::vector<PlayerRow> rows;
    for (int i = 0; i < kLargeCount; ++i)
    {
        // 37 is prime to 50: the scores are 0..49 in a scrambled order.
        rows.push_back({i % 7, (i * 37) % kLargeCount, i / 4.0, LongName(i), i % 2 == 0,
                        i % 3 == 0 ? std::optional<std::string>() : LongName(i + 100)});
    }
    return rows;
}

// Searches every record by descending score and checks that each arrived whole, in that order.
void ExpectLargeAnswer(const crud_message::SearchResponse& response, const std::vector<PlayerRow>& rows)
{
    // Maps a place in the answer to the row expected there. With 50 rows, score 49 goes to place
    // 0, and row 1 with score 37 goes to place 12. This needs the scores to be 0 to size - 1 with
    // no repeats; otherwise a place would be left unset or the index would run out of range.
    std::vector<std::size_t> byScore(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        byScore[rows.size() - 1 - static_cast<std::size_t>(rows[i].score)] = i;
    }
    // Guards the iterator below. A failed assertion returns only from this helper, so the calling
    // test carries on after it.
    ASSERT_EQ(response.m_modelCollection.m_value.size(), rows.size());
    auto model = response.m_modelCollection.m_value.begin();
    for (const std::size_t index : byScore)
    {
        SCOPED_TRACE(index);
        ExpectPlayer(*model++, static_cast<long long>(index + 1), rows[index]);
    }
    // Keeps the test meaningful: if the records shrank until the answer fitted in a few packets,
    // the comparisons above would still pass but little would be split.
    EXPECT_GT(nolva::test::Encode(&response).size(), 4 * net::channel::RUDPPacket::kMaxPayload);
}

TEST_P(CrudTest, ALargeSearchAnswerArrivesWhole)
{
    const std::vector<PlayerRow> rows = LargeRows();
    CreateMany(rows);
    const auto found = Search(nullptr, Descending("score"), 0, 0);
    ASSERT_NE(found.response, nullptr) << "code " << found.code;
    ExpectLargeAnswer(*found.response, rows);
}

// Reliable UDP through a relay, which shows the answer's fragments and loses the first of them once.
class CrudOverRelayTest : public CrudE2eTest
{
protected:
    using Relay = nolva::test::LossyUdpRelay;

    void SetUp() override
    {
        Open(
            [this]() -> ClientConnection&
            {
                // The relay is built inside the callback because it needs the server's room port.
                // The client then connects to the relay's port, so its traffic passes through the
                // relay both ways.
                m_relay = std::make_unique<Relay>(m_server->GetRoomReliableUdpPort(), Relay::Faults{}, 1);
                EXPECT_TRUE(m_relay->IsOpen());
                // Datagrams move only when the relay is pumped, so it joins the work done on each
                // pass. The clock gives nanoseconds and the relay is handed milliseconds:
                // 5,000,000 becomes 5.
                m_extraProcess.push_back([this] { m_relay->Pump(m_clock.Nanoseconds() / 1'000'000); });
                return Connect(net::message::kProtocolReliableUdp, m_relay->GetPort());
            });
    }

    // Reads the sequence number high byte first: bytes 0x01 and 0x2C give 300. The datagram must
    // reach past kSequenceOffset + 1.
    static std::uint16_t SequenceOf(const Relay::Datagram& datagram)
    {
        // Going through an unsigned byte keeps values of 0x80 and above from turning negative
        // before the shift.
        const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(datagram[i]); };
        return static_cast<std::uint16_t>(byte(net::channel::RUDPPacket::kSequenceOffset) << 8 |
                                          byte(net::channel::RUDPPacket::kSequenceOffset + 1));
    }

    std::unique_ptr<Relay> m_relay;
};

TEST_F(CrudOverRelayTest, ALargeSearchAnswerIsReassembledAfterALostFragment)
{
    // Compared for equality with the whole first byte, so packets with other flags do not match.
    // The last fragment lacks the more-fragments flag, so it is neither dropped nor counted.
    constexpr std::uint8_t kFragment =
        net::channel::RUDPPacket::kAck | net::channel::RUDPPacket::kMoreFragments;
    constexpr std::size_t kHeaderLengthOffset = net::channel::RUDPPacket::kHeaderLengthOffset;
    const std::vector<PlayerRow> rows = LargeRows();
    CreateMany(rows);
    // Creating the records also produced traffic; clearing the log here leaves the counts below to
    // the search.
    m_relay->ClearLog();
    // Shared: the relay keeps the filter past this test body, through the tear-down.
    auto dropped = std::make_shared<bool>(false);
    // Drops the first matching packet and passes everything after it, including the same fragment
    // when it is sent again. The emptiness check must come before the first byte is read.
    m_relay->SetFilter(
        [dropped](Relay::Direction direction, const Relay::Datagram& datagram)
        {
            if (!*dropped && direction == Relay::Direction::kToClient && !datagram.empty() &&
                static_cast<std::uint8_t>(datagram[0]) == kFragment)
            {
                *dropped = true;
                return Relay::Verdict::kDrop;
            }
            return Relay::Verdict::kPass;
        });
    const auto found = Search(nullptr, Descending("score"), 0, 0);
    ASSERT_NE(found.response, nullptr) << "code " << found.code;
    ExpectLargeAnswer(*found.response, rows);
    // Without this the test could pass with no loss at all, for example if the flags never
    // matched.
    EXPECT_TRUE(*dropped);

    // Every fragment but the last is a full packet with more to come; the lost one was sent again.
    std::set<std::uint16_t> fragments;
    // Counts every logged fragment, while the set keeps each sequence number once. Four fragments
    // with one sent twice give 5 copies against 4 numbers, which is how the resend is seen.
    std::size_t copies = 0;
    for (const auto& [direction, datagram] : m_relay->GetLog())
    {
        if (direction == Relay::Direction::kToClient && datagram.size() > 3 &&
            static_cast<std::uint8_t>(datagram[0]) == kFragment)
        {
            const std::size_t header = static_cast<std::uint8_t>(datagram[kHeaderLengthOffset]);
            // The header length is read from the packet itself, so the check holds for whatever
            // header size the packet declares.
            EXPECT_EQ(datagram.size(), header + net::channel::RUDPPacket::kMaxPayload);
            fragments.insert(SequenceOf(datagram));
            ++copies;
        }
    }
    // The division rounds down because the last, partly filled packet is not in the set: an answer
    // of four and a half payloads needs at least four fragments ahead of its last one.
    EXPECT_GE(fragments.size(),
              nolva::test::Encode(found.response).size() / net::channel::RUDPPacket::kMaxPayload);
    EXPECT_GT(copies, fragments.size());
}

} // namespace
} // namespace nolva::e2e::test
