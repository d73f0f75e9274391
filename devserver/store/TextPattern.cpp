#include "devserver/store/TextPattern.h"

namespace nolva::devserver::store
{

void TextPattern::AddLiteral(std::string_view text) { m_runs.back().append(text); }

void TextPattern::AddAnyText()
{
    // Consecutive gaps are one gap.
    if (m_runs.size() == 1 || !m_runs.back().empty())
    {
        m_runs.emplace_back();
    }
}

bool TextPattern::Matches(std::string_view text) const
{
    const std::string& first = m_runs.front();
    if (m_runs.size() == 1)
    {
        return text == first;
    }
    const std::string& last = m_runs.back();
    if (text.size() < first.size() + last.size() || !text.starts_with(first) || !text.ends_with(last))
    {
        return false;
    }
    // With only "any text" gaps, taking each middle run at its leftmost place is never worse than any
    // other choice, so one forward scan decides.
    std::string_view middle = text.substr(first.size(), text.size() - first.size() - last.size());
    for (std::size_t i = 1; i + 1 < m_runs.size(); ++i)
    {
        const std::size_t at = middle.find(m_runs[i]);
        if (at == std::string_view::npos)
        {
            return false;
        }
        middle.remove_prefix(at + m_runs[i].size());
    }
    return true;
}

} // namespace nolva::devserver::store
