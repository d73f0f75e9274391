// A query condition checked once against the model class and turned into a form the record store can run
// over many records: fields resolved, constants unwrapped, text patterns prepared. The checks refuse what
// a hostile or mistaken client can send: unknown fields, incomparable types, broken or huge trees.
#pragma once

#include "client/core/model/manager/filter/Condition.h"
#include "devserver/store/FieldAccess.h"
#include "devserver/store/FieldValue.h"
#include "devserver/store/SearchBounds.h"
#include "devserver/store/StoreError.h"
#include "devserver/store/TextPattern.h"
#include "net/object/MetaClass.h"
#include "net/object/Object.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace nolva::devserver::store
{

class ConditionPlan
{
public:
    // And and Or nest at most this deep (a lone comparison has depth 1).
    static constexpr int kMaxDepth = 64;
    // Conditions counted as written, so that a tree sharing its parts cannot make the work exponential.
    static constexpr std::size_t kMaxConditions = 10000;

    // An empty condition selects every record. Failures: 6 for a field the class lacks, 7 for a field
    // compared with a value of a kind it cannot hold, 8 for a broken tree (a missing operand, an empty
    // entry, an unknown condition or text-filter kind, too deep or too large). With bounds (kept, not
    // copied: they must outlive the plan), also 7 for more conditions than m_maxConditions or a text
    // pattern longer than m_maxPatternBytes; without, the steps are not bounded.
    StoreError Compile(const net::object::MetaClass* modelClass,
                       const std::shared_ptr<client::core::model::manager::filter::Condition>& condition,
                       const SearchBounds* bounds = nullptr);

    // Whether the record meets the condition; false with code 7 set when a field whose kind the class
    // does not fix holds a value that does not compare with the other operand, or when the steps taken
    // since Compile pass the bounds' m_maxSteps (every later record then fails the same way).
    bool Matches(const net::object::Object& record, StoreError& error);
    // The matching steps taken since Compile, as SearchBounds counts them.
    std::size_t GetSteps() const { return m_steps; }

private:
    enum class Operation
    {
        kAnd,
        kOr,
        kEquals,
        kNotEquals,
        kGreaterThan,
        kGreaterThanEquals,
        kLessThan,
        kLessThanEquals,
        kIsNull,
        kIsNotNull,
        kLike,
        kNotLike,
    };

    struct Node
    {
        Operation operation = Operation::kAnd;
        std::vector<std::size_t> children;
        FieldAccess left;
        bool rightIsField = false;
        FieldAccess right;
        FieldValue constant;
        // Keeps the object a constant's text or object points into.
        std::shared_ptr<net::object::Object> constantOwner;
        TextPattern pattern;
    };

    StoreError Add(const client::core::model::manager::filter::Condition* condition, int depth,
                   std::size_t& index);
    StoreError AddComparison(const client::core::model::manager::filter::Condition& condition,
                             std::size_t index);
    StoreError AddPattern(const client::core::model::manager::filter::Condition& condition,
                          std::size_t index);
    StoreError ResolveField(const std::string& name, FieldAccess& field) const;
    bool Evaluate(std::size_t index, const net::object::Object& record, StoreError& error);
    bool EvaluateComparison(const Node& node, const net::object::Object& record, StoreError& error);
    // False, with the refusal set, once the steps pass the bound.
    bool WithinSteps(StoreError& error) const;

    const net::object::MetaClass* m_modelClass = nullptr;
    const SearchBounds* m_bounds = nullptr;
    std::vector<Node> m_nodes;
    std::size_t m_visited = 0;
    std::size_t m_steps = 0;
};

} // namespace nolva::devserver::store
