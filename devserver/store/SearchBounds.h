// What one search or count of a peer may cost the server: the size of its condition, the length of its
// text patterns, the work of matching it over the records and the bytes of its answer. The room service
// and the master's directory hold one each; the record store's own requests run without them.
#pragma once

#include "net/frame/Frame.h"

#include <cstddef>

namespace nolva::devserver::store
{

struct SearchBounds
{
    // Conditions of one search (junctions, comparisons, null tests and text matches), counted as written
    // so that shared parts count each time they appear; a search beyond fails with 7.
    std::size_t m_maxConditions = 256;
    // Length of one text pattern: the bytes of its literal pieces plus one per piece (bytes); a search with
    // a longer one fails with 7. Names and other texts it is matched against are bounded where they are
    // stored.
    std::size_t m_maxPatternBytes = 1024;
    // Matching steps of one search over every record it looks at (steps): one per condition evaluated,
    // one per text byte the pattern matcher compares and one per byte of the shorter text of a text
    // comparison. A search that needs more fails with 7, so that no search holds the server's one thread
    // for more than a few milliseconds.
    std::size_t m_maxSteps = 4 * 1024 * 1024;
    // Bytes of one search answer (bytes), the body limit of the kit's channel by default; a page that
    // would pass it is cut before the first record that does not fit, with an INFO line.
    std::size_t m_maxAnswerBytes = net::frame::kDefaultMaxBodyBytes;
};

} // namespace nolva::devserver::store
