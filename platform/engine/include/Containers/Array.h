// TArray: the engine's contiguous dynamic array, laid out as {Data, Num, Max} with int32 sizes.
// Elements are relocated by move-construction and destruction (never memcpy), so types with virtual
// functions can be held by value. Indexing out of range and sizes beyond int32 are fatal errors.
#pragma once

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

#include "CoreTypes.h"
#include "nolva/platform/engine/FatalErrorCore.h"

// Separates raw storage from object lifetime: the first ArrayNum slots hold live elements, and the
// slots from there up to ArrayMax are uninitialised memory. Growth goes through Allocate and
// Relocate, which moves the live elements over and swaps the buffer in. Single additions funnel
// into Emplace, which grows with headroom, while bulk additions call Reserve for the exact size.
// Removals close the gap by moving later elements down, destroy the tail and keep the buffer.
// Whatever replaces the buffer invalidates pointers, references and iterators into it.
template <typename T>
class TArray {
 public:
  using ElementType = T;
  using SizeType = int32;

  TArray() = default;
  TArray(std::initializer_list<T> Items) { Append(Items.begin(), static_cast<int32>(Items.size())); }
  TArray(const T* Items, int32 Count) { Append(Items, Count); }
  TArray(const TArray& Other) { Append(Other.Data, Other.ArrayNum); }
  // Takes over the buffer without touching an element; Other must be left null and zero, or its
  // destructor would free the same buffer.
  TArray(TArray&& Other) noexcept : Data(Other.Data), ArrayNum(Other.ArrayNum), ArrayMax(Other.ArrayMax) {
    Other.Data = nullptr;
    Other.ArrayNum = Other.ArrayMax = 0;
  }
  ~TArray() {
    DestroyRange(0, ArrayNum);
    Free(Data);
  }
  TArray& operator=(const TArray& Other) {
    if (this != &Other) {
      // The copy is finished before this array changes, and Copy then carries the old elements and
      // buffer away at the end of the block. Capacity becomes that of the copy, not the larger of
      // the two.
      TArray Copy(Other);
      Swap(Copy);
    }
    return *this;
  }
  TArray& operator=(TArray&& Other) noexcept {
    if (this != &Other) {
      // Taken empties the source first; after the swap it owns this array's former contents and
      // releases them.
      TArray Taken(std::move(Other));
      Swap(Taken);
    }
    return *this;
  }
  TArray& operator=(std::initializer_list<T> Items) {
    Reset();
    Append(Items.begin(), static_cast<int32>(Items.size()));
    return *this;
  }

  int32 Num() const { return ArrayNum; }
  int32 Max() const { return ArrayMax; }
  bool IsEmpty() const { return ArrayNum == 0; }
  bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < ArrayNum; }
  T* GetData() { return Data; }
  const T* GetData() const { return Data; }
  static constexpr uint32 GetTypeSize() { return sizeof(T); }

  T& operator[](int32 Index) {
    RangeCheck(Index);
    return Data[Index];
  }
  const T& operator[](int32 Index) const {
    RangeCheck(Index);
    return Data[Index];
  }
  // Counts back from the end, so 0 is the last element: with Num() 5, Last(1) reads index 3. On an
  // empty array the index is negative and the range check is fatal.
  T& Last(int32 IndexFromEnd = 0) { return (*this)[ArrayNum - 1 - IndexFromEnd]; }
  const T& Last(int32 IndexFromEnd = 0) const { return (*this)[ArrayNum - 1 - IndexFromEnd]; }
  T& Top() { return Last(); }

  int32 Add(const T& Item) { return Emplace(Item); }
  int32 Add(T&& Item) { return Emplace(std::move(Item)); }
  template <typename... A>
  int32 Emplace(A&&... Args) {
    const int32 Index = ArrayNum;
    // Only a full buffer forces a move. With spare room the element is built in place and
    // references to existing elements stay valid.
    if (ArrayNum == ArrayMax) {
      // Build the new element before the old buffer goes: the arguments may refer into it.
      const int32 NewMax = GrowSize(ArrayNum + 1);
      T* NewData = Allocate(NewMax);
      ::new (static_cast<void*>(NewData + Index)) T(std::forward<A>(Args)...);
      // Relocate moves ArrayNum elements, and ArrayNum is raised only afterwards, so the element
      // already built at Index is left alone.
      Relocate(NewData, NewMax);
    } else {
      ::new (static_cast<void*>(Data + Index)) T(std::forward<A>(Args)...);
    }
    ++ArrayNum;
    return Index;
  }
  // The reference holds only until the next call that replaces the buffer or shifts elements.
  template <typename... A>
  T& Emplace_GetRef(A&&... Args) {
    return Data[Emplace(std::forward<A>(Args)...)];
  }
  // Searches linearly with ==, so the cost grows with the array; returns the index of the present
  // element when there is one.
  int32 AddUnique(const T& Item) {
    const int32 Found = Find(Item);
    return Found != INDEX_NONE ? Found : Add(Item);
  }
  int32 AddDefaulted(int32 Count = 1) {
    CheckCount(Count);
    const int32 Index = ArrayNum;
    Reserve(NeededSize(Count));
    // T() value-initialises, so plain numbers and pointers start as zero rather than as leftover
    // memory.
    for (int32 I = 0; I < Count; ++I) ::new (static_cast<void*>(Data + ArrayNum + I)) T();
    ArrayNum += Count;
    return Index;
  }
  int32 AddZeroed(int32 Count = 1) {
    static_assert(std::is_trivially_copyable_v<T>, "AddZeroed needs a trivially copyable type");
    const int32 Index = AddDefaulted(Count);
    if (Count > 0) std::memset(static_cast<void*>(Data + Index), 0, sizeof(T) * static_cast<size_t>(Count));
    return Index;
  }
  void Push(const T& Item) { Add(Item); }
  T Pop() {
    // On an empty array the index checked is -1, which is fatal before anything is read.
    RangeCheck(ArrayNum - 1);
    T Result(std::move(Data[ArrayNum - 1]));
    RemoveAt(ArrayNum - 1);
    return Result;
  }

  void Append(const T* Items, int32 Count) {
    CheckCount(Count);
    if (Count == 0) return;
    // Only a source inside this buffer that also forces growth needs the detour; without growth
    // the source elements stay put while copies are built behind them.
    if (Items >= Data && Items < Data + ArrayNum && NeededSize(Count) > ArrayMax) {
      TArray Copy(Items, Count);  // the source lies in the buffer that is about to move
      Append(std::move(Copy));
      return;
    }
    // Reserves exactly what is needed, without the headroom of GrowSize. A caller appending many
    // small pieces should Reserve the total first.
    Reserve(NeededSize(Count));
    for (int32 I = 0; I < Count; ++I) ::new (static_cast<void*>(Data + ArrayNum + I)) T(Items[I]);
    ArrayNum += Count;
  }
  void Append(const TArray& Other) { Append(Other.Data, Other.ArrayNum); }
  void Append(TArray&& Other) {
    // Takes over the whole buffer when this array is empty and has the smaller capacity; otherwise
    // the elements are moved one by one and the larger buffer here is kept.
    if (ArrayNum == 0 && ArrayMax < Other.ArrayMax) {
      *this = std::move(Other);
      return;
    }
    Reserve(NeededSize(Other.ArrayNum));
    for (int32 I = 0; I < Other.ArrayNum; ++I)
      ::new (static_cast<void*>(Data + ArrayNum + I)) T(std::move(Other.Data[I]));
    ArrayNum += Other.ArrayNum;
    // The elements left behind are moved-from but still alive, so they must be destroyed before
    // Other counts as empty.
    Other.Empty();
  }
  void Append(std::initializer_list<T> Items) { Append(Items.begin(), static_cast<int32>(Items.size())); }
  TArray& operator+=(const TArray& Other) {
    Append(Other);
    return *this;
  }

  // Index may equal Num(), which appends; elements from Index on move up by one.
  int32 Insert(const T& Item, int32 Index) { return InsertImpl(Index, Item); }
  int32 Insert(T&& Item, int32 Index) { return InsertImpl(Index, std::move(Item)); }

  // Growing adds value-initialised elements; shrinking destroys the tail but keeps the capacity.
  void SetNum(int32 NewNum) {
    CheckCount(NewNum);
    if (NewNum > ArrayNum) {
      AddDefaulted(NewNum - ArrayNum);
    } else {
      DestroyRange(NewNum, ArrayNum);
      ArrayNum = NewNum;
    }
  }
  void SetNumZeroed(int32 NewNum) {
    const int32 OldNum = ArrayNum;
    SetNum(NewNum);
    if (NewNum > OldNum)
      std::memset(static_cast<void*>(Data + OldNum), 0, sizeof(T) * static_cast<size_t>(NewNum - OldNum));
  }

  void RemoveAt(int32 Index, int32 Count = 1) {
    // A zero count returns before the range check, so any Index is accepted with it.
    if (Count == 0) return;
    // Comparing with ArrayNum - Count rather than adding Index and Count keeps the test free of
    // int32 overflow.
    NOLVA_ENGINE_CHECK(Count > 0 && Index >= 0 && Index <= ArrayNum - Count, "TArray::RemoveAt out of range");
    // Removing 2 at index 1 from {A, B, C, D} moves D into slot 1, then slots 2 and 3 are
    // destroyed and {A, D} remains.
    for (int32 I = Index; I + Count < ArrayNum; ++I) Data[I] = std::move(Data[I + Count]);
    DestroyRange(ArrayNum - Count, ArrayNum);
    ArrayNum -= Count;
  }
  // Removes every element equal to Item, keeping the order of the others; returns how many went.
  int32 Remove(const T& Item) {
    const T Copy(Item);  // Item may be an element of this array
    return RemoveAll([&Copy](const T& E) { return E == Copy; });
  }
  // Takes out the first equal element only and returns 0 or 1.
  int32 RemoveSingle(const T& Item) {
    const int32 Index = Find(Item);
    if (Index == INDEX_NONE) return 0;
    RemoveAt(Index);
    return 1;
  }
  template <typename P>
  int32 RemoveAll(const P& Predicate) {
    // Kept is the next slot to fill and never passes I, so one pass compacts in order. For {1, 2,
    // 3, 4} without the even ones, 3 moves to slot 1 and Kept ends at 2.
    int32 Kept = 0;
    for (int32 I = 0; I < ArrayNum; ++I) {
      if (Predicate(Data[I])) continue;
      if (Kept != I) Data[Kept] = std::move(Data[I]);
      ++Kept;
    }
    const int32 Removed = ArrayNum - Kept;
    DestroyRange(Kept, ArrayNum);
    ArrayNum = Kept;
    return Removed;
  }

  int32 Find(const T& Item) const {
    for (int32 I = 0; I < ArrayNum; ++I)
      if (Data[I] == Item) return I;
    return INDEX_NONE;
  }
  bool Find(const T& Item, int32& OutIndex) const {
    OutIndex = Find(Item);
    return OutIndex != INDEX_NONE;
  }
  bool Contains(const T& Item) const { return Find(Item) != INDEX_NONE; }
  template <typename P>
  int32 IndexOfByPredicate(const P& Predicate) const {
    for (int32 I = 0; I < ArrayNum; ++I)
      if (Predicate(Data[I])) return I;
    return INDEX_NONE;
  }
  template <typename P>
  T* FindByPredicate(const P& Predicate) {
    const int32 I = IndexOfByPredicate(Predicate);
    return I == INDEX_NONE ? nullptr : Data + I;
  }
  template <typename P>
  const T* FindByPredicate(const P& Predicate) const {
    const int32 I = IndexOfByPredicate(Predicate);
    return I == INDEX_NONE ? nullptr : Data + I;
  }
  template <typename P>
  bool ContainsByPredicate(const P& Predicate) const {
    return IndexOfByPredicate(Predicate) != INDEX_NONE;
  }

  // Equal elements may change their relative order; StableSort keeps it. A supplied Less must be a
  // strict ordering, false for equal elements.
  void Sort() {
    std::sort(Data, Data + ArrayNum, [](const T& A, const T& B) { return A < B; });
  }
  template <typename P>
  void Sort(const P& Less) {
    std::sort(Data, Data + ArrayNum, Less);
  }
  template <typename P>
  void StableSort(const P& Less) {
    std::stable_sort(Data, Data + ArrayNum, Less);
  }

  // Empty frees the buffer (keeping Slack if asked); Reset keeps it.
  void Empty(int32 Slack = 0) {
    DestroyRange(0, ArrayNum);
    ArrayNum = 0;
    // A buffer that already has exactly Slack slots is reused; any other, even a larger one, is
    // freed and replaced.
    if (ArrayMax != Slack) {
      Free(Data);
      Data = nullptr;
      ArrayMax = 0;
      if (Slack > 0) Reserve(Slack);
    }
  }
  // Grows the buffer if NewSize asks for more but never shrinks it, which suits arrays refilled
  // again and again.
  void Reset(int32 NewSize = 0) {
    DestroyRange(0, ArrayNum);
    ArrayNum = 0;
    if (NewSize > ArrayMax) Reserve(NewSize);
  }
  // Makes Max() exactly Number when Number is above it.
  void Reserve(int32 Number) {
    CheckCount(Number);
    if (Number > ArrayMax) Relocate(Allocate(Number), Number);
  }
  void Shrink() {
    // An empty array ends with no buffer at all, so a null Data always goes with a Max() of 0.
    if (ArrayMax != ArrayNum) Relocate(ArrayNum == 0 ? nullptr : Allocate(ArrayNum), ArrayNum);
  }
  void Swap(TArray& Other) noexcept {
    std::swap(Data, Other.Data);
    std::swap(ArrayNum, Other.ArrayNum);
    std::swap(ArrayMax, Other.ArrayMax);
  }

  // Iterators are plain pointers, so adding or removing elements inside a range-for loop over the
  // array breaks the loop.
  T* begin() { return Data; }
  T* end() { return Data + ArrayNum; }
  const T* begin() const { return Data; }
  const T* end() const { return Data + ArrayNum; }

  friend bool operator==(const TArray& A, const TArray& B) {
    if (A.ArrayNum != B.ArrayNum) return false;
    for (int32 I = 0; I < A.ArrayNum; ++I)
      if (!(A.Data[I] == B.Data[I])) return false;
    return true;
  }

 private:
  // Bounded by int32 and by half the address space in bytes; for an 8-byte element on a 64-bit
  // platform the int32 limit of 2147483647 is the smaller.
  static constexpr int32 MaxElements =
      static_cast<int32>(std::min<size_t>(std::numeric_limits<int32>::max(), SIZE_MAX / 2 / sizeof(T)));

  void RangeCheck(int32 Index) const {
    NOLVA_ENGINE_CHECK(Index >= 0 && Index < ArrayNum, "TArray index out of range");
  }
  static void CheckCount(int32 Count) { NOLVA_ENGINE_CHECK(Count >= 0, "TArray given a negative count"); }
  int32 NeededSize(int32 Extra) const {
    // Subtracts on the limit's side because ArrayNum + Extra could overflow before it was
    // compared.
    NOLVA_ENGINE_CHECK(Extra <= MaxElements - ArrayNum, "TArray size beyond int32");
    return ArrayNum + Extra;
  }
  static int32 GrowSize(int32 Needed) {
    NOLVA_ENGINE_CHECK(Needed <= MaxElements, "TArray size beyond int32");
    // Adds three eighths plus 16 so that repeated additions seldom reallocate: a first element
    // gives 1 + 0 + 16 = 17 slots, the eighteenth gives 18 + 6 + 16 = 40. The sum is done in int64
    // because it may pass int32 before the clamp.
    const int64 Grown = static_cast<int64>(Needed) + static_cast<int64>(Needed) * 3 / 8 + 16;
    return static_cast<int32>(std::min<int64>(Grown, MaxElements));
  }
  static T* Allocate(int32 Count) {
    NOLVA_ENGINE_CHECK(Count <= MaxElements, "TArray size beyond int32");
    // Memory comes from the aligned operator new, so Free must pass the same alignment to the
    // matching delete.
    return static_cast<T*>(::operator new (sizeof(T) * static_cast<size_t>(Count), std::align_val_t{alignof(T)}));
  }
  static void Free(T* Buffer) {
    if (Buffer != nullptr) ::operator delete (Buffer, std::align_val_t{alignof(T)});
  }
  // Moves the elements into NewData (capacity NewMax) and frees the old buffer.
  void Relocate(T* NewData, int32 NewMax) {
    for (int32 I = 0; I < ArrayNum; ++I) {
      ::new (static_cast<void*>(NewData + I)) T(std::move(Data[I]));
      Data[I].~T();
    }
    Free(Data);
    Data = NewData;
    ArrayMax = NewMax;
  }
  void DestroyRange(int32 From, int32 To) {
    for (int32 I = From; I < To; ++I) Data[I].~T();
  }
  template <typename U>
  int32 InsertImpl(int32 Index, U&& Item) {
    NOLVA_ENGINE_CHECK(Index >= 0 && Index <= ArrayNum, "TArray::Insert out of range");
    T Value(std::forward<U>(Item));  // Item may be an element of this array
    Emplace(std::move(Value));
    // The new element is appended, then swapped down: X at index 1 of {A, B, C} goes through {A,
    // B, X, C} to {A, X, B, C}.
    for (int32 I = ArrayNum - 1; I > Index; --I) std::swap(Data[I], Data[I - 1]);
    return Index;
  }

  T* Data = nullptr;
  int32 ArrayNum = 0;
  int32 ArrayMax = 0;
};
