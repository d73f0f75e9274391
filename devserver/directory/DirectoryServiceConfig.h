// The settings of the development server's directory of nodes: how the room listeners are listed and what
// one node administrator can make the master hold.
#pragma once

#include "devserver/store/SearchBounds.h"

#include <cstddef>
#include <string>

namespace nolva::devserver
{

struct DirectoryServiceConfig
{
    // Nodes listed at once, the server's own room listeners included; a create beyond fails with 1.
    std::size_t m_maxNodes = 256;
    // Entries of each of a node's two property maps; a create or set beyond fails with 7.
    std::size_t m_maxPropertyEntries = 64;
    // Searches and counts of nodes and node rooms: the size of a condition, the work of one search, the
    // bytes of an answer (a page that would pass them is cut, with an INFO line).
    store::SearchBounds m_search;
    // The "authUrl" property of the server's own nodes (where a client authenticates for them); empty:
    // the nodes carry no such property.
    std::string m_authUrl;
    // The host the own nodes are listed with; empty: the address the listeners bind.
    std::string m_advertisedHost;
};

} // namespace nolva::devserver
