/*
 * Pins down how FName splits a trailing number from its text, compares and prints, and when FText
 * values share one underlying string. The number cases run from a table, and each row is checked
 * through the plain part, the stored number and the printed form. The sharing test reads use
 * counts and flags through FTextAccess, and tells a shared value from an equal one by comparing
 * IdenticalTo with EqualTo.
 */
#include <gtest/gtest.h>

#include "Internationalization/Text.h"
#include "UObject/NameTypes.h"
#include "nolva/platform/engine/TextAccess.h"

namespace {

using nolva::platform::engine::FTextAccess;

TEST(NameTextTest, NameNumbersTable) {
  struct Case {
    const TCHAR* Text;
    const TCHAR* Plain;
    int32 Number;  // the engine's meaning: number + 1, 0 for none
    const TCHAR* Printed;
  };
  // A suffix is split off when the number prints back to the same text. Door_3 is stored as Door
  // with 4, but Door_03 would come back as Door_3, so it stays whole with number 0.
  const Case Cases[] = {
      {u"Door_3", u"Door", 4, u"Door_3"},
      {u"Door_0", u"Door", 1, u"Door_0"},
      {u"Door_03", u"Door_03", 0, u"Door_03"},
      {u"Door_", u"Door_", 0, u"Door_"},
      {u"Door", u"Door", 0, u"Door"},
      {u"_7", u"_7", 0, u"_7"},
      {u"A_2147483646", u"A", 2147483647, u"A_2147483646"},
      {u"A_2147483647", u"A_2147483647", 0, u"A_2147483647"},  // number + 1 would not fit
      {u"A_99999999999", u"A_99999999999", 0, u"A_99999999999"},
      {u"Lift_1_2", u"Lift_1", 3, u"Lift_1_2"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&C - Cases));
    const FName Name(C.Text);
    EXPECT_TRUE(Name.GetPlainNameString().Equals(FString(C.Plain), ESearchCase::CaseSensitive));
    EXPECT_EQ(Name.GetNumber(), C.Number);
    EXPECT_TRUE(Name.ToString().Equals(FString(C.Printed), ESearchCase::CaseSensitive));
  }
}

TEST(NameTextTest, NamesIgnoreCaseAndKeepTheFirstSpelling) {
  // This spelling has to be the first use of the name in the process, or the printed form checked
  // below would be the earlier one.
  const FName First(u"NameTextTestSpelling");
  const FName Second(u"NAMETEXTTESTSPELLING");
  EXPECT_EQ(First, Second);
  EXPECT_EQ(GetTypeHash(First), GetTypeHash(Second));
  EXPECT_TRUE(Second.ToString().Equals(FString(u"NameTextTestSpelling"), ESearchCase::CaseSensitive));
  EXPECT_FALSE(FName(u"Door_3") == FName(u"Door_4"));
  // Case folding does not reach accented letters, so small and capital e acute are two names.
  EXPECT_FALSE(FName(u"\u00e9") == FName(u"\u00c9"));
  for (const FName& None : {FName(), FName(u""), FName(u"None"), FName(u"nONe"), FName(NAME_None)}) {
    EXPECT_TRUE(None.IsNone());
    EXPECT_TRUE(None.ToString().Equals(FString(u"None"), ESearchCase::CaseSensitive));
    EXPECT_EQ(None, FName());
  }
  EXPECT_FALSE(FName(u"None_1").IsNone());
  // By character code B (0x42) sorts before a (0x61), so a negative result shows that the order
  // ignores case.
  EXPECT_LT(FName(u"apple").Compare(FName(u"Banana")), 0);
}

TEST(NameTextTest, TextSharing) {
  const FText Empty;
  EXPECT_TRUE(Empty.IdenticalTo(FText::GetEmpty()));
  EXPECT_TRUE(FText::FromString(FString()).IdenticalTo(FText::GetEmpty()));
  EXPECT_TRUE(Empty.IsEmpty());

  const FText Hi = FText::FromString(FString(u"Hi"));
  EXPECT_TRUE(Hi.IsCultureInvariant());
  EXPECT_FALSE(Hi.IdenticalTo(FText::FromString(FString(u"Hi"))));
  EXPECT_TRUE(Hi.EqualTo(FText::FromString(FString(u"Hi"))));
  EXPECT_FALSE(Hi.EqualTo(FText::FromString(FString(u"hi"))));  // display strings compare exactly
  EXPECT_EQ(FTextAccess::GetUseCount(Hi), 1);
  {
    FText Copy = Hi;
    FTextAccess::SetFlags(Copy, 0x80u);
    FText Again(Copy);
    EXPECT_TRUE(Copy.IdenticalTo(Hi));
    // Hi, Copy and Again hold the same string; the end of the block releases two of them.
    EXPECT_EQ(FTextAccess::GetUseCount(Hi), 3);
    EXPECT_EQ(FTextAccess::GetFlags(Again), 0x80u);  // copies carry the flags
    EXPECT_EQ(&Again.ToString(), &Hi.ToString());
  }
  EXPECT_EQ(FTextAccess::GetUseCount(Hi), 1);
}

}  // namespace
