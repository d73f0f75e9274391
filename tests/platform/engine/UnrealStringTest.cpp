/*
 * Pins down how FString and FCString behave at their edges: when a string owns storage, which
 * letters count as equal, and how searching, slicing and number parsing treat odd input. Each test
 * builds its own strings, so none depends on another. The storage test reads the character array
 * directly, because Num() and Max() show differences that Len() and comparison hide.
 */
#include <gtest/gtest.h>

#include "Containers/StringConv.h"
#include "Containers/UnrealString.h"
#include "EngineTestSupport.h"

namespace {

TEST(UnrealStringTest, StorageRules) {
  FString None;
  EXPECT_EQ(None.GetCharArray().Num(), 0);
  EXPECT_EQ(None.Len(), 0);
  EXPECT_EQ(*None, std::u16string_view(u""));

  FString Hello(u"Hello");
  EXPECT_EQ(Hello.GetCharArray().Num(), 6);  // five units and the NUL
  EXPECT_EQ(Hello.GetCharArray().Last(), 0);

  FString Moved(std::move(Hello));
  EXPECT_EQ(Hello.GetCharArray().Num(), 0);  // NOLINT: the moved-from state is specified
  EXPECT_EQ(Moved, FString(u"Hello"));

  FString Copy(Moved);
  EXPECT_NE(Copy.GetCharArray().GetData(), Moved.GetCharArray().GetData());

  // Assigning a shorter range keeps the buffer; Reset keeps it, Empty frees it.
  const TCHAR* Buffer = Copy.GetCharArray().GetData();
  Copy = u"Hi";
  EXPECT_EQ(Copy.GetCharArray().GetData(), Buffer);
  EXPECT_EQ(Copy.Len(), 2);
  Copy.Reset();
  // The capacity is still the six units taken for "Hello", although "Hi" needs only three.
  EXPECT_EQ(Copy.GetCharArray().Max(), 6);
  EXPECT_TRUE(Copy.IsEmpty());
  Copy.Empty();
  EXPECT_EQ(Copy.GetCharArray().Max(), 0);

  // An empty string with just the NUL equals one without storage.
  FString JustNul;
  JustNul.GetCharArray().Add(0);
  EXPECT_EQ(JustNul.Len(), 0);
  EXPECT_TRUE(JustNul == None);
  EXPECT_EQ(GetTypeHash(JustNul), GetTypeHash(None));

  FString Self(u"abc");
  // The source points at the second unit of Self's own buffer, so an assignment that released the
  // buffer before reading would lose "bc".
  Self = *Self + 1;  // a range inside its own storage
  EXPECT_TRUE(Self.Equals(FString(u"bc"), ESearchCase::CaseSensitive));
  // The explicit length makes the inner NUL part of the text; a scan for the terminator would stop
  // after one unit.
  FString Embedded(u"a\0b", 3);
  EXPECT_EQ(Embedded.Len(), 3);
  EXPECT_FALSE(Embedded == FString(u"a"));
}

TEST(UnrealStringTest, CaseRulesAreAsciiOnly) {
  struct Case {
    const char* Name;
    const TCHAR* A;
    const TCHAR* B;
    bool bEqualIgnoringCase;
  };
  const Case Cases[] = {
      {"ascii letters", u"Hello", u"hELLO", true},
      {"digits and signs", u"a-1_B", u"A-1_b", true},
      {"e acute and E acute differ", u"\u00e9", u"\u00c9", false},
      {"identical above 127, ASCII case differs", u"\u00e9t\u00e9", u"\u00e9T\u00e9", true},
      {"Cyrillic case differs", u"\u0430", u"\u0410", false},
      {"prefix is not equal", u"abc", u"ab", false},
      {"bracket is not folded", u"[", u"{", false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const FString A(C.A), B(C.B);
    EXPECT_EQ(A == B, C.bEqualIgnoringCase);
    EXPECT_EQ(A.Equals(B), C.bEqualIgnoringCase);
    EXPECT_EQ(A.Compare(B) == 0, C.bEqualIgnoringCase);
    // Checked in one direction only: equal strings must hash alike, but unequal ones may collide.
    if (C.bEqualIgnoringCase) {
      EXPECT_EQ(GetTypeHash(A), GetTypeHash(B));
    }
    EXPECT_EQ(A.Equals(B, ESearchCase::CaseSensitive), FCString::Strcmp(C.A, C.B) == 0);
  }
  EXPECT_LT(FString(u"ab").Compare(FString(u"abc")), 0);
  // Ignoring case, b sorts after a. By raw code unit 'B' (66) would come before 'a' (97) and the
  // sign would flip.
  EXPECT_GT(FString(u"B").Compare(FString(u"a")), 0);
  EXPECT_EQ(FString(u"\u00c9A").ToLower(), FString(u"\u00c9a"));
}

TEST(UnrealStringTest, SearchingAndEditing) {
  const FString S(u"Key=Value=More");
  EXPECT_EQ(S.Find(u"value"), 4);
  EXPECT_EQ(S.Find(u"value", ESearchCase::CaseSensitive), INDEX_NONE);
  // The signs stand at 3 and 9; searching from the end returns the later one.
  EXPECT_EQ(S.Find(u"=", ESearchCase::IgnoreCase, ESearchDir::FromEnd), 9);
  EXPECT_TRUE(S.Contains(u"MORE"));
  EXPECT_TRUE(S.StartsWith(FString(u"key")));
  EXPECT_TRUE(S.EndsWith(FString(u"more")));
  // This suffix has 15 units and S has 14, so subtracting the lengths gives a negative start
  // offset.
  EXPECT_FALSE(S.EndsWith(FString(u"Key=Value=More!")));
  FString L, R;
  ASSERT_TRUE(S.Split(FString(u"="), &L, &R));
  EXPECT_EQ(L, FString(u"Key"));
  EXPECT_EQ(R, FString(u"Value=More"));
  EXPECT_FALSE(S.Split(FString(u"#"), &L, &R));
  EXPECT_EQ(S.Left(3), FString(u"Key"));
  EXPECT_EQ(S.Left(99), S);
  EXPECT_EQ(S.Mid(4, 5), FString(u"Value"));
  // Only two units remain from index 12, so the count of 100 is cut to 2.
  EXPECT_EQ(S.Mid(12, 100), FString(u"re"));
  EXPECT_EQ(S.Mid(99), FString());
  EXPECT_EQ(FString(u" \t x y \r\n").TrimStartAndEnd(), FString(u"x y"));
  EXPECT_EQ(FString::FromInt(-42), FString(u"-42"));
  EXPECT_EQ(FString(u"a") + u"b" + FString(u"c"), FString(u"abc"));
  EXPECT_EQ(FString("ascii"), FString(u"ascii"));
}

TEST(UnrealStringTest, AtoiIsLikeC) {
  struct Case {
    const TCHAR* Text;
    int32 Expected;
  };
  // Values beyond 32 bits clamp to the nearest limit instead of wrapping. The minimum is written
  // as -2147483647 - 1 because 2147483648 does not fit an int32.
  const Case Cases[] = {{u"  42", 42},
                        {u"-17x", -17},
                        {u"+8", 8},
                        {u"abc", 0},
                        {u"", 0},
                        {u"2147483647", 2147483647},
                        {u"2147483648", 2147483647},
                        {u"-2147483648", -2147483647 - 1},
                        {u"-99999999999", -2147483647 - 1},
                        {u"12 34", 12}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&C - Cases));
    EXPECT_EQ(FCString::Atoi(C.Text), C.Expected);
  }
}

TEST(UnrealStringTest, OutOfRangeIndexIsFatal) {
  FString S(u"ab");
  // Index 2 is the terminator's place in storage, yet it lies past the last character and is
  // refused.
  EXPECT_ENGINE_FATAL((void)S[2], "out of range");
  EXPECT_ENGINE_FATAL((void)FString(u"x", -1), "negative");
}

}  // namespace
