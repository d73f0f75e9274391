// The shared wire-byte helpers under the client core tests' namespace.
#pragma once

#include "support/WireBytes.h"

namespace nolva::client::core::test
{

using nolva::test::Bytes;
using nolva::test::Counting;
using nolva::test::Decode;
using nolva::test::Decoded;
using nolva::test::Encode;
using nolva::test::ExpectBothWays;
using nolva::test::ExpectEveryPrefixFails;
using nolva::test::FromHex;
using nolva::test::IdHex;
using nolva::test::IdHexOf;
using nolva::test::NormalHex;
using nolva::test::ToHex;

} // namespace nolva::client::core::test
