#include "devserver/store/TextPattern.h"

#include <algorithm>

namespace nolva::devserver::store
{

void TextPattern::AddLiteral(std::string_view text)
{
    m_length += text.size() + 1;
    Run& run = m_runs.back();
    // The border table grows with the run: the borders of a prefix do not change when bytes follow.
    for (const char c : text)
    {
        std::uint32_t k = run.border.empty() ? 0 : run.border.back();
        while (k > 0 && run.text[k] != c)
        {
            k = run.border[k - 1];
        }
        if (!run.text.empty() && run.text[k] == c)
        {
            ++k;
        }
        run.text.push_back(c);
        run.border.push_back(k);
    }
}

void TextPattern::AddAnyText()
{
    ++m_length;
    // Consecutive gaps are one gap.
    if (m_runs.size() == 1 || !m_runs.back().text.empty())
    {
        m_runs.emplace_back();
    }
}

std::size_t TextPattern::FindEnd(const Run& run, std::string_view text, std::size_t from, std::size_t& steps)
{
    const std::string& needle = run.text;
    if (needle.empty())
    {
        return from;
    }
    std::size_t k = 0;
    for (std::size_t i = from; i < text.size(); ++i)
    {
        // Each fall back undoes at least one earlier advance, so the falls cost no more than the scan.
        while (k > 0 && needle[k] != text[i])
        {
            k = run.border[k - 1];
            ++steps;
        }
        ++steps;
        if (needle[k] == text[i] && ++k == needle.size())
        {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

bool TextPattern::Matches(std::string_view text, std::size_t& steps) const
{
    const std::string& first = m_runs.front().text;
    if (m_runs.size() == 1)
    {
        steps += std::min(text.size(), first.size()) + 1;
        return text == first;
    }
    const std::string& last = m_runs.back().text;
    if (text.size() < first.size() + last.size())
    {
        ++steps;
        return false;
    }
    steps += first.size() + last.size() + 1;
    if (!text.starts_with(first) || !text.ends_with(last))
    {
        return false;
    }
    // With only "any text" gaps, taking each middle run at its leftmost place is never worse than any
    // other choice, so one forward scan decides.
    const std::string_view middle = text.substr(first.size(), text.size() - first.size() - last.size());
    std::size_t at = 0;
    for (std::size_t i = 1; i + 1 < m_runs.size(); ++i)
    {
        at = FindEnd(m_runs[i], middle, at, steps);
        if (at == std::string_view::npos)
        {
            return false;
        }
    }
    return true;
}

} // namespace nolva::devserver::store
