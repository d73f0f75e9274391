// One element of the text pattern of a Like: a literal text or "any text".
#pragma once

#include "client/core/model/manager/filter/TextFilterType.h"
#include "net/object/MetaClassT.h"
#include "net/object/Object.h"

#include <string>

namespace nolva::client::core::model::manager::filter
{

class TextFilter final : public net::object::Object
{
    NOLVA_OBJECT(TextFilter)

public:
    TextFilter() = default;
    TextFilter(TextFilterType type, std::string value);

    // By type as int32, then by value.
    std::int32_t Compare(const net::object::Object& other) const override;

    // A default instance is a literal; the constructors and the reader always set the type.
    TextFilterType m_type = TextFilterType::Literal;
    std::string m_value;
};

} // namespace nolva::client::core::model::manager::filter
