// The point of a condition chain where a field must be named next; the clause that Where starts adds its
// condition to this clause's builder.
#pragma once

#include <memory>
#include <string>

namespace nolva::client::core::model::manager::filter::builder
{

class ConditionBuilder;
class FieldClauseBuilder;

class ExpectingFieldClause
{
public:
    explicit ExpectingFieldClause(std::shared_ptr<ConditionBuilder> builder);

    // A clause on a new Field of that name.
    std::shared_ptr<FieldClauseBuilder> Where(std::string fieldName);

private:
    std::shared_ptr<ConditionBuilder> m_builder;
};

} // namespace nolva::client::core::model::manager::filter::builder
