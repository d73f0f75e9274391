#include "client/ingame/network/node/RandomNodeSelectionStrategy.h"

#include <random>

namespace nolva::client::ingame::network::node
{
namespace
{

__extension__ using Wide = unsigned __int128;

std::uint32_t ReadRandomDevice()
{
    std::random_device device;
    return static_cast<std::uint32_t>(device());
}

std::function<std::uint32_t()> MakeEngine(std::uint32_t seed)
{
    return [engine = std::mt19937(seed)]() mutable { return static_cast<std::uint32_t>(engine()); };
}

} // namespace

RandomNodeSelectionStrategy::RandomNodeSelectionStrategy()
    : RandomNodeSelectionStrategy(NodeSelectionRandomness{})
{
}

RandomNodeSelectionStrategy::RandomNodeSelectionStrategy(NodeSelectionRandomness randomness)
    : m_randomness(std::move(randomness))
{
    if (!m_randomness.readSeed)
    {
        m_randomness.readSeed = ReadRandomDevice;
    }
    if (!m_randomness.makeDraws)
    {
        m_randomness.makeDraws = MakeEngine;
    }
}

NodePtr RandomNodeSelectionStrategy::Select(const std::vector<NodePtr>& nodes)
{
    if (nodes.empty())
    {
        return nullptr;
    }
    const std::function<std::uint32_t()> draw = m_randomness.makeDraws(m_randomness.readSeed());
    return nodes[DrawIndex(nodes.size(), draw)];
}

std::uint64_t RandomNodeSelectionStrategy::DrawIndex(std::uint64_t n,
                                                     const std::function<std::uint32_t()>& draw)
{
    if (n - 1 <= 0xffffffffULL)
    {
        std::uint64_t m = static_cast<std::uint64_t>(draw()) * n;
        auto low = static_cast<std::uint32_t>(m);
        if (low < n)
        {
            // (2^32 - n) mod n, in 32-bit arithmetic.
            const auto threshold = static_cast<std::uint32_t>((0x100000000ULL - n) % n);
            while (low < threshold)
            {
                m = static_cast<std::uint64_t>(draw()) * n;
                low = static_cast<std::uint32_t>(m);
            }
        }
        return m >> 32;
    }
    auto draw64 = [&draw]
    {
        const std::uint64_t high = draw();
        return (high << 32) | draw();
    };
    Wide m = static_cast<Wide>(draw64()) * n;
    auto low = static_cast<std::uint64_t>(m);
    if (low < n)
    {
        // (2^64 - n) mod n, as unsigned negation gives 2^64 - n.
        const std::uint64_t threshold = (0 - n) % n;
        while (low < threshold)
        {
            m = static_cast<Wide>(draw64()) * n;
            low = static_cast<std::uint64_t>(m);
        }
    }
    return static_cast<std::uint64_t>(m >> 64);
}

} // namespace nolva::client::ingame::network::node
