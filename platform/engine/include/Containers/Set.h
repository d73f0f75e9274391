// TSet and the hashed core TMap shares: elements in a dense TArray in insertion order plus a hash index.
// Adding an element equal to a present one replaces it in place; removal keeps the others' order.
// Keys hash with GetTypeHash and compare with ==, so the two must agree (FString folds ASCII case in both).
#pragma once

#include <utility>

#include "Containers/Array.h"
#include "Templates/TypeHash.h"

namespace nolva::platform::engine::detail {

// KeyOf maps an element to its key (the element itself for sets, the pair's Key for maps).
template <typename ElementType, typename KeyOf>
class THashedElements {
 public:
  int32 Num() const { return Elements.Num(); }
  int32 FindIndex(const auto& Key) const {
    if (Buckets.Num() == 0) return INDEX_NONE;
    const uint32 Hash = GetTypeHash(Key);
    for (int32 I = Buckets[static_cast<int32>(Hash & Mask())]; I != INDEX_NONE; I = Next[I])
      if (Hashes[I] == Hash && KeyOf::Get(Elements[I]) == Key) return I;
    return INDEX_NONE;
  }
  // Adds the element, or replaces an equal one where it stands; returns its index.
  template <typename E>
  int32 AddOrReplace(E&& Element) {
    const int32 Found = FindIndex(KeyOf::Get(Element));
    if (Found != INDEX_NONE) {
      Elements[Found] = std::forward<E>(Element);
      return Found;
    }
    const uint32 Hash = GetTypeHash(KeyOf::Get(Element));
    const int32 Index = Elements.Emplace(std::forward<E>(Element));
    Hashes.Add(Hash);
    Next.Add(INDEX_NONE);
    if (Elements.Num() > Buckets.Num()) {
      Rehash(Elements.Num());
    } else {
      Link(Index);
    }
    return Index;
  }
  void RemoveIndex(int32 Index) {
    Elements.RemoveAt(Index);
    Hashes.RemoveAt(Index);
    Next.RemoveAt(Index);
    Rehash(Elements.Num());
  }
  void Reserve(int32 Count) {
    Elements.Reserve(Count);
    Hashes.Reserve(Count);
    Next.Reserve(Count);
    if (Count > Buckets.Num()) Rehash(Count);
  }
  void Empty(int32 Slack = 0) {
    Elements.Empty(Slack);
    Hashes.Empty(Slack);
    Next.Empty(Slack);
    Buckets.Empty();
    if (Slack > 0) Rehash(Slack);
  }
  void Reset() {
    Elements.Reset();
    Hashes.Reset();
    Next.Reset();
    for (int32& B : Buckets) B = INDEX_NONE;
  }

  TArray<ElementType> Elements;

 private:
  uint32 Mask() const { return static_cast<uint32>(Buckets.Num() - 1); }
  void Link(int32 Index) {
    int32& Head = Buckets[static_cast<int32>(Hashes[Index] & Mask())];
    Next[Index] = Head;
    Head = Index;
  }
  void Rehash(int32 AtLeast) {
    int32 Size = Buckets.Num() == 0 ? 8 : Buckets.Num();
    while (Size < AtLeast && Size < (1 << 30)) Size *= 2;
    Buckets.Reset();
    Buckets.Reserve(Size);
    for (int32 I = 0; I < Size; ++I) Buckets.Add(INDEX_NONE);
    for (int32 I = 0; I < Elements.Num(); ++I) Link(I);
  }

  TArray<uint32> Hashes;
  TArray<int32> Next;
  TArray<int32> Buckets;
};

struct FSetKeyOf {
  template <typename T>
  static const T& Get(const T& Element) {
    return Element;
  }
};

}  // namespace nolva::platform::engine::detail

struct FSetElementId {
  int32 Index = INDEX_NONE;
  bool IsValidId() const { return Index != INDEX_NONE; }
  int32 AsInteger() const { return Index; }
};

template <typename T>
class TSet {
 public:
  using ElementType = T;

  TSet() = default;
  TSet(std::initializer_list<T> Items) {
    for (const T& Item : Items) Add(Item);
  }

  int32 Num() const { return Core.Num(); }
  bool IsEmpty() const { return Core.Num() == 0; }
  FSetElementId Add(const T& Item) { return {Core.AddOrReplace(Item)}; }
  FSetElementId Add(T&& Item) { return {Core.AddOrReplace(std::move(Item))}; }
  template <typename... A>
  FSetElementId Emplace(A&&... Args) {
    return {Core.AddOrReplace(T(std::forward<A>(Args)...))};
  }
  void Append(const TArray<T>& Items) {
    for (const T& Item : Items) Add(Item);
  }
  bool Contains(const T& Item) const { return Core.FindIndex(Item) != INDEX_NONE; }
  const T* Find(const T& Item) const {
    const int32 I = Core.FindIndex(Item);
    return I == INDEX_NONE ? nullptr : &Core.Elements[I];
  }
  T* Find(const T& Item) {
    const int32 I = Core.FindIndex(Item);
    return I == INDEX_NONE ? nullptr : &Core.Elements[I];
  }
  int32 Remove(const T& Item) {
    const int32 I = Core.FindIndex(Item);
    if (I == INDEX_NONE) return 0;
    Core.RemoveIndex(I);
    return 1;
  }
  void Reserve(int32 Count) { Core.Reserve(Count); }
  void Empty(int32 Slack = 0) { Core.Empty(Slack); }
  void Reset() { Core.Reset(); }
  TArray<T> Array() const { return Core.Elements; }

  T* begin() { return Core.Elements.begin(); }
  T* end() { return Core.Elements.end(); }
  const T* begin() const { return Core.Elements.begin(); }
  const T* end() const { return Core.Elements.end(); }

 private:
  nolva::platform::engine::detail::THashedElements<T, nolva::platform::engine::detail::FSetKeyOf> Core;
};
