// Picks one of the found nodes uniformly at random. Every Select reseeds a fresh std::mt19937 with one value
// from std::random_device, so consecutive choices are independent; the index comes from Lemire's
// multiply-and-reject method, which has no modulo bias.
#pragma once

#include "client/ingame/network/node/NodeSelectionStrategy.h"

#include <cstdint>
#include <functional>

namespace nolva::client::ingame::network::node
{

// Where Select gets its randomness. Tests replace either part; the defaults are the platform's.
struct NodeSelectionRandomness
{
    // One seed per Select call; by default read from std::random_device.
    std::function<std::uint32_t()> readSeed;
    // The 32-bit draws of one call, made from its seed; by default a std::mt19937 seeded with it.
    std::function<std::function<std::uint32_t()>(std::uint32_t seed)> makeDraws;
};

class RandomNodeSelectionStrategy : public NodeSelectionStrategy
{
public:
    RandomNodeSelectionStrategy();
    // An empty part of the randomness keeps its default.
    explicit RandomNodeSelectionStrategy(NodeSelectionRandomness randomness);

    // Null for no nodes; otherwise the node at an index drawn in [0, n), sharing the pointer.
    NodePtr Select(const std::vector<NodePtr>& nodes) override;

    // An index in [0, n) for n >= 1 from 32-bit draws: one draw per try when n - 1 fits 32 bits, else two
    // joined (the first in the high half); a try is rejected while its low product lies below 2^L mod n.
    static std::uint64_t DrawIndex(std::uint64_t n, const std::function<std::uint32_t()>& draw);

private:
    NodeSelectionRandomness m_randomness;
};

} // namespace nolva::client::ingame::network::node
