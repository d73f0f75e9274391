// The common shape of IsNull and IsNotNull: one field whose presence of a value is tested. It is no wire
// class itself; both record Condition as their one metaclass base.
#pragma once

#include "client/core/model/manager/filter/Condition.h"
#include "client/core/model/manager/filter/Field.h"

#include <memory>

namespace nolva::client::core::model::manager::filter
{

class NullTestCondition : public Condition
{
public:
    // By class, then m_field.
    std::int32_t Compare(const net::object::Object& other) const override;

    std::shared_ptr<Field> m_field;

protected:
    NullTestCondition() = default;
    explicit NullTestCondition(std::shared_ptr<Field> field);

    template <class T>
    static void DescribeField(net::object::ClassDescription<T>& description)
    {
        description.Property("m_field", &NullTestCondition::m_field);
    }
};

} // namespace nolva::client::core::model::manager::filter
