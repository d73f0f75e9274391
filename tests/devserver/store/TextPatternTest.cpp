// The text matcher of Like conditions: literal pieces and "any text" gaps, including the patterns that
// make a backtracking matcher take exponential time and a scanning one quadratic time; its answers checked
// against a plain reference matcher over every small pattern and text.
#include "devserver/store/TextPattern.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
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

// The definition itself: a gap takes any number of bytes, tried every way (fine for short inputs).
bool Reference(std::string_view pattern, std::string_view text)
{
    if (pattern.empty())
    {
        return text.empty();
    }
    if (pattern.front() == '*')
    {
        for (std::size_t taken = 0; taken <= text.size(); ++taken)
        {
            if (Reference(pattern.substr(1), text.substr(taken)))
            {
                return true;
            }
        }
        return false;
    }
    return !text.empty() && text.front() == pattern.front() && Reference(pattern.substr(1), text.substr(1));
}

// Literal pieces as a client writes them: runs of bytes between gaps, in one piece each.
TextPattern ParsePieces(const std::string& pattern)
{
    TextPattern result;
    std::string literal;
    for (char c : pattern)
    {
        if (c != '*')
        {
            literal.push_back(c);
            continue;
        }
        if (!literal.empty())
        {
            result.AddLiteral(literal);
            literal.clear();
        }
        result.AddAnyText();
    }
    if (!literal.empty())
    {
        result.AddLiteral(literal);
    }
    return result;
}

TEST(TextPatternTest, AgreesWithTheReference)
{
    struct Shape
    {
        const char* name;
        const char* pattern;
    };
    // Runs that overlap themselves make the matcher resume inside a partial match.
    const Shape shapes[] = {
        {"empty", ""},
        {"only a gap", "*"},
        {"exact", "abab"},
        {"prefix", "ab*"},
        {"suffix", "*ab"},
        {"infix", "*aab*"},
        {"prefix and suffix", "ab*ba"},
        {"several gaps", "*a*b*a*"},
        {"self-overlapping infix", "*abab*"},
        {"long border", "*aabaa*"},
        {"infix that starts again", "*abcabd*"},
        {"wildcard bytes as literals", "*%_*"},
        {"a backslash as a literal", "\\*"},
        {"gaps in a row", "a**b"},
    };
    const std::string texts[] = {"",     "a",      "ab",       "abab",        "ababab",    "aab",
                                 "aaab", "aabaab", "aabaabaa", "abcabcabd",   "abcabd",    "ba",
                                 "%_",   "x%_y",   "\\x",      "aabaaxaabaa", "abababaab", "bab"};
    for (const Shape& shape : shapes)
    {
        for (const std::string& text : texts)
        {
            SCOPED_TRACE(std::string(shape.name) + ": " + shape.pattern + " on " + text);
            EXPECT_EQ(ParsePieces(shape.pattern).Matches(text), Reference(shape.pattern, text));
            EXPECT_EQ(Parse(shape.pattern).Matches(text), Reference(shape.pattern, text));
        }
    }
}

TEST(TextPatternTest, AgreesWithTheReferenceOnEverySmallPattern)
{
    // Every pattern of up to five symbols over {a, b, *} on every text of up to seven bytes over {a, b}.
    const auto all = [](const std::string& alphabet, std::size_t longest)
    {
        std::vector<std::string> words{""};
        for (std::size_t at = 0; at < words.size(); ++at)
        {
            if (words[at].size() < longest)
            {
                for (char c : alphabet)
                {
                    words.push_back(words[at] + c);
                }
            }
        }
        return words;
    };
    const std::vector<std::string> texts = all("ab", 7);
    std::size_t disagreements = 0;
    for (const std::string& pattern : all("ab*", 5))
    {
        const TextPattern compiled = ParsePieces(pattern);
        for (const std::string& text : texts)
        {
            if (compiled.Matches(text) != Reference(pattern, text))
            {
                ++disagreements;
                ADD_FAILURE() << pattern << " on " << text;
            }
        }
    }
    EXPECT_EQ(disagreements, 0U);
}

TEST(TextPatternTest, StepsStayLinearInTheText)
{
    // Texts and patterns of the shapes that cost a scanning matcher text length times pattern length:
    // a run that almost matches at every place.
    constexpr std::size_t kText = 1 << 16;
    const std::string run(1024, 'a');
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::string> pieces;
        bool matches;
    };
    const Case cases[] = {
        {"infix that fails at its last byte", std::string(kText, 'a'), {"*", run + "b", "*"}, false},
        {"infix found at the very end", std::string(kText, 'a') + "b", {"*", run + "b", "*"}, true},
        {"many infixes", std::string(kText, 'a'), {"*", run, "*", run + "b", "*"}, false},
        {"periodic infix",
         std::string(kText / 2, 'a') + std::string(kText / 2, 'b'),
         {"*", "ab" + std::string(1022, 'b'), "*"},
         true},
        {"self-overlapping run",
         [&]
         {
             std::string text;
             while (text.size() < kText)
             {
                 text += "aab";
             }
             return text;
         }(),
         {"*", "aabaabaabaac", "*"},
         false},
        {"prefix and suffix only", std::string(kText, 'a'), {run, "*", run}, true},
        {"exact text", std::string(kText, 'a'), {std::string(kText, 'a')}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextPattern pattern;
        for (const std::string& piece : c.pieces)
        {
            if (piece == "*")
            {
                pattern.AddAnyText();
            }
            else
            {
                pattern.AddLiteral(piece);
            }
        }
        std::size_t steps = 0;
        EXPECT_EQ(pattern.Matches(c.text, steps), c.matches);
        EXPECT_GT(steps, 0U);
        EXPECT_LE(steps, 2 * c.text.size() + 1);
    }
}

TEST(TextPatternTest, LengthCountsEveryPieceAsWritten)
{
    TextPattern pattern;
    EXPECT_EQ(pattern.GetLength(), 0U);
    pattern.AddAnyText();
    pattern.AddAnyText();
    pattern.AddLiteral("abc");
    pattern.AddLiteral("");
    // Two gaps, three bytes and two literal pieces, the empty one included.
    EXPECT_EQ(pattern.GetLength(), 7U);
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
