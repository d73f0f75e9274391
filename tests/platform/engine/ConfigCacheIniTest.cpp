/*
 * Checks how file paths are joined and normalised, and how ini files are parsed, cached and read
 * as typed values. The config tests write real files into a temporary project and query them
 * through an FConfigCacheIni. A file is parsed at the first query that names it, and the result,
 * even that of an absent file, is kept by that cache object under its normalised path. A query's
 * return value says whether the key was found, not whether its text made sense as the requested
 * type.
 */
#include "Misc/ConfigCacheIni.h"

#include <gtest/gtest.h>

#include "Containers/StringConv.h"
#include "EngineTestSupport.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Paths.h"
#include "Misc/Paths.h"

namespace {

using nolva::platform::engine::FLogCapture;
using nolva::platform::engine::test::FTestProject;

TEST(PathsTest, CombineNormalizeAndProjectFolders) {
  const struct Case {
    const TCHAR* A;
    const TCHAR* B;
    const TCHAR* Joined;
  } Cases[] = {
      {u"a", u"b", u"a/b"},     {u"a/", u"b", u"a/b"},       {u"a", u"/b", u"a/b"}, {u"a//", u"//b", u"a/b"},
      {u"", u"b", u"b"},        {u"a", u"", u"a"},           {u"/", u"b", u"/b"},
  };
  // Slashes at the seam collapse to one, so "a//" and "//b" give "a/b". An empty part adds no
  // slash, which keeps "b" from turning into the absolute "/b", while a lone "/" on the left
  // survives as the root.
  for (const Case& C : Cases) {
    SCOPED_TRACE(::testing::Message() << FTCHARToUTF8(C.Joined).Get());
    EXPECT_TRUE(FPaths::Combine(FString(C.A), C.B).Equals(FString(C.Joined), ESearchCase::CaseSensitive));
  }
  EXPECT_EQ(FPaths::Combine(FString(u"a"), u"b", u"c.ini"), FString(u"a/b/c.ini"));
  FString Windows(u"C:\\Game\\Config");
  // Changes the string in place.
  FPaths::NormalizeFilename(Windows);
  EXPECT_EQ(Windows, FString(u"C:/Game/Config"));

  // The project folder is shared by the whole process, so the test ends by setting it back to
  // empty.
  nolva::platform::engine::SetProjectDir(FString(u"/srv/game"));
  EXPECT_EQ(FPaths::ProjectDir(), FString(u"/srv/game/"));
  EXPECT_EQ(FPaths::ProjectConfigDir(), FString(u"/srv/game/Config/"));
  nolva::platform::engine::SetProjectDir(FString(u"relative"));
  // A relative folder is made absolute. What comes before it depends on where the test runs, so
  // only the two ends are checked.
  EXPECT_TRUE(FPaths::ProjectDir().StartsWith(FString(u"/")));
  EXPECT_TRUE(FPaths::ProjectDir().EndsWith(FString(u"/relative/")));
  nolva::platform::engine::SetProjectDir(FString());
  EXPECT_TRUE(FPaths::ProjectDir().IsEmpty());
}

TEST(ConfigCacheIniTest, NormalisedPathsNameOneFile) {
  // The normal form is purely textual, and none of these files needs to exist. In "a/../../b.ini"
  // the first ".." cancels "a" and the second has nothing left to cancel, so it stays. Directly
  // under the root there is no parent, so "/../p" becomes "/p".
  const struct Case {
    const TCHAR* Path;
    const TCHAR* Normal;
  } Cases[] = {
      {u"/p/Config/Game.ini", u"/p/Config/Game.ini"}, {u"/p//Config///Game.ini", u"/p/Config/Game.ini"},
      {u"/p/./Config/Game.ini", u"/p/Config/Game.ini"}, {u"/p/x/../Config/Game.ini", u"/p/Config/Game.ini"},
      {u"\\p\\Config\\Game.ini", u"/p/Config/Game.ini"}, {u"/../p/Game.ini", u"/p/Game.ini"},
      {u"a/../../b.ini", u"../b.ini"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(::testing::Message() << FTCHARToUTF8(C.Path).Get());
    EXPECT_TRUE(FConfigCacheIni::NormalizeConfigIniPath(FString(C.Path)).Equals(FString(C.Normal), ESearchCase::CaseSensitive));
  }
}

TEST(ConfigCacheIniTest, FormatRulesAndTypedReads) {
  const FTestProject Project;
  const std::string Written = Project.WriteConfig(
      "Game.ini",
      "\xEF\xBB\xBF; a comment\r\n"
      "# another\n"
      "[Nolva.Replicator.GameTypes]\r\n"
      "  MaxStoredId = 2  \r\n"
      "1=\"/Game/A.A_C\"\n"
      "2=/Game/B.B_C\n"
      "2=/Game/Later.Later_C\n"
      "+Array=kept whole\n"
      "Empty=\n"
      "this line is nothing\n"
      "[numbers]\n"
      "Plain=42\n"
      "Signed=  -7x\n"
      "Word=abc\n"
      "Huge=99999999999\n"
      "Yes=yes\n"
      "OffWord=OFF\n"
      "One=1\n"
      "Zero=0\n"
      "Float=2.5\n"
      "Text=caf\xC3\xA9\n");
  FConfigCacheIni Config;
  const FString File = FString(Written.c_str());
  const TCHAR* Types = u"Nolva.Replicator.GameTypes";
  FString Text;
  int32 Number = -1;
  // Capturing must start before the first query, since that query parses the file and logs the
  // warning.
  FLogCapture Log;
  EXPECT_TRUE(Config.GetString(Types, u"MaxStoredId", Text, File));
  EXPECT_EQ(Text, FString(u"2"));
  EXPECT_TRUE(Config.GetInt(u"nolva.replicator.gametypes", u"maxstoredid", Number, File));  // names ignore case
  EXPECT_EQ(Number, 2);
  EXPECT_TRUE(Config.GetString(Types, u"1", Text, File));
  EXPECT_TRUE(Text.Equals(FString(u"/Game/A.A_C"), ESearchCase::CaseSensitive));  // one pair of quotes gone
  EXPECT_TRUE(Config.GetString(Types, u"2", Text, File));
  EXPECT_TRUE(Text.Equals(FString(u"/Game/B.B_C"), ESearchCase::CaseSensitive));  // the first wins
  // The plus sign is an ordinary part of the key here, not an operator that appends to an array,
  // so plain "Array" is not found.
  EXPECT_TRUE(Config.GetString(Types, u"+Array", Text, File));
  EXPECT_FALSE(Config.GetString(Types, u"Array", Text, File));
  // A key with nothing after "=" counts as present: the answer is true with an empty text, unlike
  // that for a missing key.
  EXPECT_TRUE(Config.GetString(Types, u"Empty", Text, File));
  EXPECT_TRUE(Text.IsEmpty());
  EXPECT_FALSE(Config.GetString(Types, u"Plain", Text, File));  // another section's key
  EXPECT_FALSE(Config.GetString(u"Missing", u"1", Text, File));
  ASSERT_EQ(Log.GetLines().Num(), 1);  // the file is read once
  EXPECT_EQ(Log.GetLines()[0].Verbosity, ELogVerbosity::Warning);
  EXPECT_TRUE(Log.GetLines()[0].Text.Contains(FString(u"Game.ini:10:")));

  const struct IntCase {
    const TCHAR* Key;
    int32 Expected;
  } Ints[] = {{u"Plain", 42}, {u"Signed", -7}, {u"Word", 0}, {u"Huge", MAX_int32}};
  // Reading stops at the first character that does not fit, so "-7x" gives -7 and "abc" gives 0. A
  // number too large for int32 is held at the maximum instead of wrapping.
  for (const IntCase& C : Ints) {
    SCOPED_TRACE(::testing::Message() << FTCHARToUTF8(C.Key).Get());
    // Reset to a value that no case expects, so a result left over from the previous case cannot
    // pass.
    Number = -1;
    EXPECT_TRUE(Config.GetInt(u"numbers", C.Key, Number, File));
    EXPECT_EQ(Number, C.Expected);
  }
  const struct BoolCase {
    const TCHAR* Key;
    bool Expected;
  } Bools[] = {{u"Yes", true}, {u"OffWord", false}, {u"One", true}, {u"Zero", false}, {u"Word", false}};
  for (const BoolCase& C : Bools) {
    SCOPED_TRACE(::testing::Message() << FTCHARToUTF8(C.Key).Get());
    // Starts as the opposite of the answer, so the check fails if GetBool returns true without
    // writing. This matters most for "abc", which must be written as false.
    bool Value = !C.Expected;
    EXPECT_TRUE(Config.GetBool(u"numbers", C.Key, Value, File));
    EXPECT_EQ(Value, C.Expected);
  }
  float Float = 0.0f;
  double Double = 0.0;
  EXPECT_TRUE(Config.GetFloat(u"numbers", u"Float", Float, File));
  EXPECT_EQ(Float, 2.5f);
  EXPECT_TRUE(Config.GetDouble(u"numbers", u"Word", Double, File));
  EXPECT_EQ(Double, 0.0);
  EXPECT_TRUE(Config.GetString(u"numbers", u"Text", Text, File));
  EXPECT_TRUE(Text.Equals(FString(u"caf\u00e9"), ESearchCase::CaseSensitive));  // UTF-8

  // Read once: a later change of the file is not seen, under any spelling of its path.
  Project.WriteConfig("Game.ini", "[numbers]\nPlain=1\n");
  // "./" and "x/.." drop out, which leaves the path already cached, so the old 42 comes back and
  // not the new 1.
  EXPECT_TRUE(Config.GetInt(u"numbers", u"Plain", Number, Project.Dir() + u"/Config/./x/../Game.ini"));
  EXPECT_EQ(Number, 42);
}

TEST(ConfigCacheIniTest, MissingFileAnswersFalse) {
  const FTestProject Project;
  FConfigCacheIni Config;
  FString Text;
  const FString Missing = Project.Dir() + u"/Config/DefaultGameNolvaTypes.ini";
  EXPECT_FALSE(Config.GetString(u"Nolva.Replicator.GameTypes", u"MaxStoredId", Text, Missing));
  Project.WriteConfig("DefaultGameNolvaTypes.ini", "[Nolva.Replicator.GameTypes]\nMaxStoredId=1\n");
  EXPECT_FALSE(Config.GetString(u"Nolva.Replicator.GameTypes", u"MaxStoredId", Text, Missing));  // read once
  // The memory of the missing file belongs to the cache object, so a new one looks at the disk
  // again and finds what was written since.
  FConfigCacheIni Fresh;
  EXPECT_TRUE(Fresh.GetString(u"Nolva.Replicator.GameTypes", u"MaxStoredId", Text, Missing));
}

}  // namespace
