#include "client/core/error/ErrorFormatterList.h"

#include "client/core/error/StandardErrorFormatter.h"

#include <typeinfo>

namespace nolva::client::core::error
{
namespace
{

std::vector<std::shared_ptr<ErrorFormatter>>& Formatters()
{
    // Made on first use rather than at static initialisation, so that other static initialisers may already
    // name codes; it holds the standard formatter from the first call on.
    static std::vector<std::shared_ptr<ErrorFormatter>> formatters{
        std::make_shared<StandardErrorFormatter>()};
    return formatters;
}

} // namespace

void RegisterErrorFormatter(std::shared_ptr<ErrorFormatter> formatter)
{
    if (formatter != nullptr)
    {
        Formatters().push_back(std::move(formatter));
    }
}

bool RegisterErrorFormatterOnce(std::shared_ptr<ErrorFormatter> formatter)
{
    if (formatter == nullptr)
    {
        return false;
    }
    const ErrorFormatter& candidate = *formatter;
    for (const auto& registered : Formatters())
    {
        const ErrorFormatter& existing = *registered;
        if (typeid(existing) == typeid(candidate))
        {
            return false;
        }
    }
    Formatters().push_back(std::move(formatter));
    return true;
}

const char* GetErrorCodeName(std::int32_t code)
{
    for (const auto& formatter : Formatters())
    {
        if (const char* name = formatter->GetErrorCodeName(code))
        {
            return name;
        }
    }
    return "Unknown error";
}

const std::vector<std::shared_ptr<ErrorFormatter>>& GetErrorFormatters() { return Formatters(); }

} // namespace nolva::client::core::error
