// The block pool: idle 2048-byte Blocks shared by every ListBuffer, 2048 of them (4 MiB)
// created when the pool is first used. Steady traffic allocates no blocks: buffers take them with Take and
// give them back with Give. The pool sets no element size. It keeps at most kMaxIdle (4096) idle blocks,
// 8 MiB: the blocks of a burst beyond (a large frame, many connections at once) are freed when given back.
#pragma once

#include "net/buffer/Block.h"
#include "net/util/Pool.h"

namespace nolva::net::buffer
{

class BufferPool : public util::ProcessWidePool<BufferPool, Block, util::PoolAllocator<Block>, 0, 2048, 4096>
{
};

} // namespace nolva::net::buffer
