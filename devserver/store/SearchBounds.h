// What one search or count of a peer may cost the server: the size of its condition, the length of its
// text patterns, the work of matching it over the records and the bytes of its answer. The room service
// and the master's directory hold one each; the record store's own requests run without them.
#pragma once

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
    // Steps one condition evaluated on one record counts: reading a field costs about as much as
    // comparing this many bytes.
    static constexpr std::size_t kStepsPerCondition = 16;
    // Matching steps of one search over every record it looks at (steps): kStepsPerCondition per
    // condition evaluated, one per text byte the pattern matcher compares and one per byte of the shorter
    // text of a text comparison. A search that needs more fails with 7, so that no search holds the
    // server's one thread for more than a few milliseconds (the joinable search over 1 000 rooms takes
    // some 64 Ki).
    std::size_t m_maxSteps = 2 * 1024 * 1024;
    // Bytes of one search answer (bytes): a page that would pass it is cut before the first record that
    // does not fit, with an INFO line. Well below the kit channel's body limit (16 MiB), which an answer
    // must never pass, so that copying and writing one page also takes the loop a few milliseconds.
    std::size_t m_maxAnswerBytes = 1024 * 1024;
};

} // namespace nolva::devserver::store
