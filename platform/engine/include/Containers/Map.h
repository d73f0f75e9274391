// TMap: key-value pairs in insertion order over the hashed core of TSet. Adding a key equal to a present
// one replaces the whole pair, key and value, at the old position ("Key"->1 then "key"->2 leaves "key"->2).
#pragma once

#include <utility>

#include "Containers/Set.h"

// Stores each entry as a key and value pair in the hashed core, which looks only at the key.
// Adding builds a whole pair and lets the core append it or overwrite the equal one, while lookups
// turn a key into an index into the dense pair array. Iteration walks that same array. Since pairs
// live in an array, a pointer or reference to a value lasts only until the next addition, removal
// or reserve.
template <typename K, typename V>
struct TPair {
  TPair() = default;
  template <typename KA, typename VA>
  TPair(KA&& InKey, VA&& InValue) : Key(std::forward<KA>(InKey)), Value(std::forward<VA>(InValue)) {}
  K Key{};
  V Value{};
  friend bool operator==(const TPair& A, const TPair& B) { return A.Key == B.Key && A.Value == B.Value; }
};

namespace nolva::platform::engine::detail {
// Tells the core to hash and compare the Key alone, so pairs with different values still count as
// the same entry.
struct FMapKeyOf {
  template <typename P>
  static const auto& Get(const P& Pair) {
    return Pair.Key;
  }
};
}  // namespace nolva::platform::engine::detail

template <typename K, typename V>
class TMap {
 public:
  using KeyType = K;
  using ValueType = V;
  using ElementType = TPair<K, V>;

  TMap() = default;
  TMap(std::initializer_list<ElementType> Pairs) {
    // Pairs go in one at a time, so of two equal keys the later pair wins, at the earlier one's
    // position.
    for (const ElementType& Pair : Pairs) Add(Pair.Key, Pair.Value);
  }

  int32 Num() const { return Core.Num(); }
  bool IsEmpty() const { return Core.Num() == 0; }
  template <typename KA, typename VA>
  V& Add(KA&& Key, VA&& Value) {
    // The index is taken before the element is read, so the reference points into the buffer as it
    // is after any growth.
    return Core.Elements[Core.AddOrReplace(ElementType(std::forward<KA>(Key), std::forward<VA>(Value)))].Value;
  }
  template <typename KA>
  V& Add(KA&& Key) {
    return Add(std::forward<KA>(Key), V());
  }
  template <typename KA, typename VA>
  V& Emplace(KA&& Key, VA&& Value) {
    return Add(std::forward<KA>(Key), std::forward<VA>(Value));
  }
  // Leaves a present value untouched, unlike Add, and inserts a value-initialised V otherwise;
  // FindOrAdd(Key) += 1 therefore counts from 0 for an int32.
  V& FindOrAdd(const K& Key) {
    const int32 I = Core.FindIndex(Key);
    return I != INDEX_NONE ? Core.Elements[I].Value : Add(Key, V());
  }
  V* Find(const K& Key) {
    const int32 I = Core.FindIndex(Key);
    return I == INDEX_NONE ? nullptr : &Core.Elements[I].Value;
  }
  const V* Find(const K& Key) const {
    const int32 I = Core.FindIndex(Key);
    return I == INDEX_NONE ? nullptr : &Core.Elements[I].Value;
  }
  V& FindChecked(const K& Key) {
    V* Found = Find(Key);
    NOLVA_ENGINE_CHECK(Found != nullptr, "TMap::FindChecked of an absent key");
    return *Found;
  }
  const V& FindChecked(const K& Key) const {
    const V* Found = Find(Key);
    NOLVA_ENGINE_CHECK(Found != nullptr, "TMap::FindChecked of an absent key");
    return *Found;
  }
  // Returns a copy, or a default V when the key is absent, and never inserts.
  V FindRef(const K& Key) const {
    const V* Found = Find(Key);
    return Found != nullptr ? *Found : V();
  }
  // Does not insert: an absent key is fatal here, so use Add or FindOrAdd to create one.
  V& operator[](const K& Key) { return FindChecked(Key); }
  const V& operator[](const K& Key) const { return FindChecked(Key); }
  bool Contains(const K& Key) const { return Core.FindIndex(Key) != INDEX_NONE; }
  int32 Remove(const K& Key) {
    const int32 I = Core.FindIndex(Key);
    if (I == INDEX_NONE) return 0;
    // Later pairs shift down by one and the core relinks its whole index, so each removal costs
    // time in proportion to the map.
    Core.RemoveIndex(I);
    return 1;
  }
  void Reserve(int32 Count) { Core.Reserve(Count); }
  void Empty(int32 Slack = 0) { Core.Empty(Slack); }
  void Reset() { Core.Reset(); }
  int32 GetKeys(TArray<K>& OutKeys) const {
    // Old contents of the output array are dropped; keys come in the same order as
    // GenerateValueArray gives values, as long as the map is unchanged between the calls.
    OutKeys.Reset();
    for (const ElementType& Pair : Core.Elements) OutKeys.Add(Pair.Key);
    return OutKeys.Num();
  }
  void GenerateValueArray(TArray<V>& OutValues) const {
    OutValues.Reset();
    for (const ElementType& Pair : Core.Elements) OutValues.Add(Pair.Value);
  }

  // Values may be changed through the iterator, but a Key must not: its hash was stored when the
  // pair was added and would no longer match.
  ElementType* begin() { return Core.Elements.begin(); }
  ElementType* end() { return Core.Elements.end(); }
  const ElementType* begin() const { return Core.Elements.begin(); }
  const ElementType* end() const { return Core.Elements.end(); }

 private:
  nolva::platform::engine::detail::THashedElements<ElementType, nolva::platform::engine::detail::FMapKeyOf> Core;
};
