// The text matcher of Like conditions: literal pieces and "any text" gaps, including the patterns that
// make a backtracking matcher take exponential time.
#include "devserver/store/TextPattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolva::devserver::store::test
{
namespace
{

// "*" stands for a gap, every other character for itself.
TextPattern Parse(const std::string& pattern)
{
    TextPattern result;
    for (char c : pattern)
    {
        if (c == '*')
        {
            result.AddAnyText();
        }
        else
        {
            result.AddLiteral(std::string(1, c));
        }
    }
    return result;
}

struct Case
{
    const char* pattern;
    const char* text;
    bool matches;
};

TEST(TextPatternTest, Matches)
{
    const Case cases[] = {
        {"", "", true},
        {"", "a", false},
        {"*", "", true},
        {"**", "abc", true},
        {"abc", "abc", true},
        {"abc", "abcd", false},
        {"abc", "ab", false},
        {"a*", "abc", true},
        {"a*", "ba", false},
        {"*c", "abc", true},
        {"*c", "ca", false},
        {"a*c", "ac", true},
        {"a*c", "abbbc", true},
        {"ab*bc", "abc", false},
        {"ab*bc", "abbc", true},
        {"*a*b*", "xaxbx", true},
        {"*a*b*", "xbxax", false},
        {"*aa*aa*", "aaa", false},
        {"*aa*aa*", "aaaa", true},
        {"%_", "%_", true},
        {"%_", "ab", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.text);
        EXPECT_EQ(Parse(c.pattern).Matches(c.text), c.matches);
    }
}

TEST(TextPatternTest, ManyGapsDoNotBacktrack)
{
    // A backtracking matcher tries every way to split the text among the gaps for this pattern.
    std::string pattern;
    for (int i = 0; i < 200; ++i)
    {
        pattern += "*a";
    }
    pattern += "*b*";
    const std::string text(20000, 'a');
    EXPECT_FALSE(Parse(pattern).Matches(text));
    EXPECT_TRUE(Parse(pattern).Matches(text + "b"));
}

} // namespace
} // namespace nolva::devserver::store::test
