/*
 * Turns a field name into a clause on that field, carrying along the builder that will receive the
 * condition.
 */
#include "client/core/model/manager/filter/builder/ExpectingFieldClause.h"

#include "client/core/model/manager/filter/Field.h"
#include "client/core/model/manager/filter/builder/FieldClauseBuilder.h"

namespace nolva::client::core::model::manager::filter::builder
{

ExpectingFieldClause::ExpectingFieldClause(std::shared_ptr<ConditionBuilder> builder)
    : m_builder(std::move(builder))
{
}

std::shared_ptr<FieldClauseBuilder> ExpectingFieldClause::Where(std::string fieldName)
{
    // Each call makes a new Field and clause, but they share m_builder, so their conditions reach
    // the same builder.
    return std::make_shared<FieldClauseBuilder>(std::make_shared<Field>(std::move(fieldName)), m_builder);
}

} // namespace nolva::client::core::model::manager::filter::builder
