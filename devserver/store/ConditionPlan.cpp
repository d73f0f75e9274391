/*
 * Compiles a tree of search conditions into a flat list of nodes and tests records against it one
 * at a time. Compile checks the tree's shape, size, field names and types and resolves the fields,
 * so that Matches has only to read values and compare them. Nodes name their children by index,
 * and the root is node 0. Steps add up over all Matches calls since the last Compile, so their
 * bound holds for a whole search and not for one record. A false from Matches means "no match"
 * only while the error has not failed.
 */
#include "devserver/store/ConditionPlan.h"

#include "client/core/error/StandardErrorCode.h"
#include "client/core/model/manager/filter/And.h"
#include "client/core/model/manager/filter/ComparisonCondition.h"
#include "client/core/model/manager/filter/Equals.h"
#include "client/core/model/manager/filter/Field.h"
#include "client/core/model/manager/filter/GreaterThan.h"
#include "client/core/model/manager/filter/GreaterThanEquals.h"
#include "client/core/model/manager/filter/IsNotNull.h"
#include "client/core/model/manager/filter/IsNull.h"
#include "client/core/model/manager/filter/JunctionCondition.h"
#include "client/core/model/manager/filter/LessThan.h"
#include "client/core/model/manager/filter/LessThanEquals.h"
#include "client/core/model/manager/filter/Like.h"
#include "client/core/model/manager/filter/NotEquals.h"
#include "client/core/model/manager/filter/NotLike.h"
#include "client/core/model/manager/filter/NullTestCondition.h"
#include "client/core/model/manager/filter/Or.h"
#include "client/core/model/manager/filter/PatternCondition.h"
#include "client/core/model/manager/filter/Value.h"
#include "net/object/MetaClassT.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace nolva::devserver::store
{

namespace
{

namespace filter = client::core::model::manager::filter;
namespace codes = client::core::error;
using net::object::MetaClass;
using net::object::MetaClassT;

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

// The three number kinds share one type, so that a signed constant passes against a field of any
// number kind. A null would fall to kObject here, which is why AddComparison handles it before
// calling.
FieldType TypeOfConstant(const FieldValue& value)
{
    switch (value.kind)
    {
    case ValueKind::kBool: return FieldType::kBool;
    case ValueKind::kSigned:
    case ValueKind::kUnsigned:
    case ValueKind::kReal: return FieldType::kNumber;
    case ValueKind::kText: return FieldType::kText;
    default: return FieldType::kObject;
    }
}

// An opaque field compares with nothing, not even a dynamic one, so it is tested first. A dynamic
// side has no type until a record is read; it passes here and EvaluateComparison judges the actual
// values.
bool Comparable(FieldType a, FieldType b)
{
    if (a == FieldType::kOpaque || b == FieldType::kOpaque)
    {
        return false;
    }
    return a == FieldType::kDynamic || b == FieldType::kDynamic || a == b;
}

} // namespace

// A null condition leaves the plan empty, which matches every record. Null bounds leave only the
// fixed limits on depth and parts. The bounds are kept by pointer and read again while matching,
// so they must outlive the plan's use.
StoreError ConditionPlan::Compile(const MetaClass* modelClass,
                                  const std::shared_ptr<filter::Condition>& condition,
                                  const SearchBounds* bounds)
{
    m_modelClass = modelClass;
    m_bounds = bounds;
    m_nodes.clear();
    m_visited = 0;
    m_steps = 0;
    if (condition == nullptr)
    {
        return {};
    }
    std::size_t root = 0;
    StoreError failure = Add(condition.get(), 1, root);
    if (failure.Failed())
    {
        // The nodes built before the failure are dropped. The plan is then empty and would match
        // every record, so the returned error must be checked before Matches is called.
        m_nodes.clear();
    }
    return failure;
}

// The error must come in not failed: it is not reset here, and an Or stops at its first part that
// does not match when it finds the error failed.
bool ConditionPlan::Matches(const net::object::Object& record, StoreError& error)
{
    return m_nodes.empty() || Evaluate(0, record, error);
}

// Work is added to m_steps before this is asked, and a total equal to the bound still passes. Once
// over it, every later Evaluate fails too, until Compile sets the count back to 0.
bool ConditionPlan::WithinSteps(StoreError& error) const
{
    if (m_bounds == nullptr || m_steps <= m_bounds->m_maxSteps)
    {
        return true;
    }
    error = Fail(codes::InvalidPropertySetting,
                 "a search of more than " + std::to_string(m_bounds->m_maxSteps) + " matching steps");
    return false;
}

// Appends the condition and, for a junction, its parts depth first, each parent before its
// children. And(A, Or(B, C)) becomes 0 And, 1 A, 2 Or, 3 B, 4 C, where node 0 has the children 1
// and 2, and node 2 has 3 and 4.
StoreError ConditionPlan::Add(const filter::Condition* condition, int depth, std::size_t& index)
{
    if (condition == nullptr)
    {
        return Fail(codes::IncorrectMessageType, "an empty entry in a condition list");
    }
    // Evaluate recurses along the same tree, so this limit bounds the call stack of matching as
    // well as of compiling.
    if (depth > kMaxDepth)
    {
        return Fail(codes::IncorrectMessageType,
                    "condition nested deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    // The count runs over the whole tree, not one level, and exactly kMaxConditions parts still
    // pass. This fixed limit holds without bounds too; the configured one below gives another
    // error code.
    if (++m_visited > kMaxConditions)
    {
        return Fail(codes::IncorrectMessageType,
                    "condition with more than " + std::to_string(kMaxConditions) + " parts");
    }
    if (m_bounds != nullptr && m_visited > m_bounds->m_maxConditions)
    {
        return Fail(codes::InvalidPropertySetting,
                    "condition with more than " + std::to_string(m_bounds->m_maxConditions) + " parts");
    }
    // The class must be one of these exactly, as its MetaClass is compared by address. The
    // static_casts below trust this table: an operation listed here must belong to a class derived
    // from the base its case casts to.
    static const std::array<std::pair<const MetaClass*, Operation>, 12> kOperations = {{
        {MetaClassT<filter::And>::GetInstance(), Operation::kAnd},
        {MetaClassT<filter::Or>::GetInstance(), Operation::kOr},
        {MetaClassT<filter::Equals>::GetInstance(), Operation::kEquals},
        {MetaClassT<filter::NotEquals>::GetInstance(), Operation::kNotEquals},
        {MetaClassT<filter::GreaterThan>::GetInstance(), Operation::kGreaterThan},
        {MetaClassT<filter::GreaterThanEquals>::GetInstance(), Operation::kGreaterThanEquals},
        {MetaClassT<filter::LessThan>::GetInstance(), Operation::kLessThan},
        {MetaClassT<filter::LessThanEquals>::GetInstance(), Operation::kLessThanEquals},
        {MetaClassT<filter::IsNull>::GetInstance(), Operation::kIsNull},
        {MetaClassT<filter::IsNotNull>::GetInstance(), Operation::kIsNotNull},
        {MetaClassT<filter::Like>::GetInstance(), Operation::kLike},
        {MetaClassT<filter::NotLike>::GetInstance(), Operation::kNotLike},
    }};
    const MetaClass* metaClass = condition->GetMetaClass();
    const auto* found = std::find_if(kOperations.begin(), kOperations.end(),
                                     [metaClass](const auto& entry) { return entry.first == metaClass; });
    if (found == kOperations.end())
    {
        return Fail(codes::IncorrectMessageType, "unknown condition class " + metaClass->GetName());
    }
    const Operation operation = found->second;
    // The place is taken before any child is added, which is what puts the root at 0, where
    // Matches starts.
    index = m_nodes.size();
    m_nodes.emplace_back();
    m_nodes[index].operation = operation;
    switch (operation)
    {
    case Operation::kAnd:
    case Operation::kOr:
    {
        const auto& junction = static_cast<const filter::JunctionCondition&>(*condition);
        for (const std::shared_ptr<filter::Condition>& part : junction.m_conditions)
        {
            std::size_t child = 0;
            StoreError failure = Add(part.get(), depth + 1, child);
            if (failure.Failed())
            {
                return failure;
            }
            // The node is looked up by index again, since the recursive Add has appended to
            // m_nodes and a reference taken before it might no longer hold.
            m_nodes[index].children.push_back(child);
        }
        // A junction without parts is accepted: in Evaluate an empty And is true and an empty Or
        // is false.
        return {};
    }
    case Operation::kIsNull:
    case Operation::kIsNotNull:
    {
        const auto& test = static_cast<const filter::NullTestCondition&>(*condition);
        if (test.m_field == nullptr)
        {
            return Fail(codes::IncorrectMessageType, "a null test without a field");
        }
        // No type check follows, as any field can be tested for null.
        return ResolveField(test.m_field->m_fieldName, m_nodes[index].left);
    }
    case Operation::kLike:
    case Operation::kNotLike: return AddPattern(*condition, index);
    default: return AddComparison(*condition, index);
    }
}

// The left operand is always a field; the right one is a field, a constant, or a Value that wraps
// either. Types are checked here, so a number field against a text constant fails even if no
// record is ever read.
StoreError ConditionPlan::AddComparison(const filter::Condition& condition, std::size_t index)
{
    const auto& comparison = static_cast<const filter::ComparisonCondition&>(condition);
    if (comparison.m_left == nullptr || comparison.m_right == nullptr)
    {
        return Fail(codes::IncorrectMessageType, "a comparison without both operands");
    }
    // The reference holds to the end, because nothing below appends to m_nodes.
    Node& node = m_nodes[index];
    StoreError failure = ResolveField(comparison.m_left->m_fieldName, node.left);
    if (failure.Failed())
    {
        return failure;
    }
    // A Value holding a Field is how field-to-field ranges arrive: it names a field, not a constant.
    const filter::Field* otherField = dynamic_cast<const filter::Field*>(comparison.m_right.get());
    const auto* value = dynamic_cast<const filter::Value*>(comparison.m_right.get());
    if (value != nullptr && otherField == nullptr)
    {
        otherField = dynamic_cast<const filter::Field*>(value->m_value.get());
    }
    FieldType rightType = FieldType::kDynamic;
    std::string rightText;
    if (otherField != nullptr)
    {
        failure = ResolveField(otherField->m_fieldName, node.right);
        if (failure.Failed())
        {
            return failure;
        }
        node.rightIsField = true;
        rightType = node.right.GetType();
        rightText = "field " + Quote(otherField->m_fieldName) + " (" + DescribeType(rightType) + ")";
    }
    else if (value != nullptr)
    {
        // The node shares ownership of the value object, so that what the constant was read from
        // lives as long as the node, even if the condition tree is let go.
        node.constantOwner = value->m_value;
        node.constant = FieldValue::Of(value->m_value.get());
        if (node.constant.kind == ValueKind::kNull)
        {
            // SQL's NULL: a comparison with it selects nothing, but the field must still be comparable.
            rightType = FieldType::kDynamic;
        }
        else
        {
            rightType = TypeOfConstant(node.constant);
        }
        rightText = DescribeKind(node.constant.kind);
    }
    else
    {
        return Fail(codes::IncorrectMessageType,
                    "a right operand of class " + comparison.m_right->GetMetaClass()->GetName());
    }
    if (!Comparable(node.left.GetType(), rightType))
    {
        return Fail(codes::InvalidPropertySetting, "field " + Quote(comparison.m_left->m_fieldName) + " (" +
                                                       DescribeType(node.left.GetType()) +
                                                       ") does not compare with " + rightText);
    }
    return {};
}

StoreError ConditionPlan::AddPattern(const filter::Condition& condition, std::size_t index)
{
    const auto& like = static_cast<const filter::PatternCondition&>(condition);
    if (like.m_field == nullptr)
    {
        return Fail(codes::IncorrectMessageType, "a text match without a field");
    }
    Node& node = m_nodes[index];
    StoreError failure = ResolveField(like.m_field->m_fieldName, node.left);
    if (failure.Failed())
    {
        return failure;
    }
    const FieldType type = node.left.GetType();
    // A dynamic field may hold a text in one record and a number in the next, so it passes here
    // and Evaluate checks the value it reads.
    if (type != FieldType::kText && type != FieldType::kDynamic)
    {
        return Fail(codes::InvalidPropertySetting, "field " + Quote(like.m_field->m_fieldName) + " (" +
                                                       DescribeType(type) + ") is not a text");
    }
    for (const std::shared_ptr<filter::TextFilter>& piece : like.m_textFilters)
    {
        if (piece == nullptr)
        {
            return Fail(codes::IncorrectMessageType, "an empty text filter");
        }
        // Checked before the piece is taken in, so that a huge one is never prepared.
        const std::size_t length =
            (piece->m_type == filter::TextFilterType::Literal ? piece->m_value.size() : 0) + 1;
        // A literal counts its bytes plus one and an any-text piece counts one: a literal of 3
        // bytes needs room for 4. Reaching the bound exactly is allowed.
        if (m_bounds != nullptr && node.pattern.GetLength() + length > m_bounds->m_maxPatternBytes)
        {
            return Fail(codes::InvalidPropertySetting, "a text pattern longer than " +
                                                           std::to_string(m_bounds->m_maxPatternBytes) +
                                                           " bytes");
        }
        switch (piece->m_type)
        {
        case filter::TextFilterType::Literal: node.pattern.AddLiteral(piece->m_value); break;
        case filter::TextFilterType::AnyText: node.pattern.AddAnyText(); break;
        // An enum can hold a number that has no name, so such a type is refused and reported by
        // its number.
        default:
            return Fail(codes::IncorrectMessageType,
                        "unknown text filter type " +
                            std::to_string(static_cast<std::int32_t>(piece->m_type)));
        }
    }
    return {};
}

// The message reads the class's name, so the model class must not be null when a condition is
// compiled.
StoreError ConditionPlan::ResolveField(const std::string& name, FieldAccess& field) const
{
    if (!field.Resolve(m_modelClass, name))
    {
        return Fail(codes::NoSuchProperty, "no field " + Quote(name) + " in " + m_modelClass->GetName());
    }
    return {};
}

bool ConditionPlan::Evaluate(std::size_t index, const net::object::Object& record, StoreError& error)
{
    // Charged before the node does anything, for junctions as for leaves: an And of two leaves
    // costs three charges when the first leaf matches and two when it does not.
    m_steps += SearchBounds::kStepsPerCondition;
    if (!WithinSteps(error))
    {
        return false;
    }
    const Node& node = m_nodes[index];
    switch (node.operation)
    {
    case Operation::kAnd:
        for (std::size_t child : node.children)
        {
            // False may be a mismatch or a failure. Both end the And, and the error tells the
            // caller which it was.
            if (!Evaluate(child, record, error))
            {
                return false;
            }
        }
        return true;
    case Operation::kOr:
        for (std::size_t child : node.children)
        {
            if (Evaluate(child, record, error))
            {
                return true;
            }
            // Without this test a failed part would pass for a mismatch, and a later part that
            // matches would hide the error. Parts after the first match are not evaluated, so
            // their errors do not show.
            if (error.Failed())
            {
                return false;
            }
        }
        return false;
    case Operation::kIsNull: return node.left.Read(record).kind == ValueKind::kNull;
    case Operation::kIsNotNull: return node.left.Read(record).kind != ValueKind::kNull;
    case Operation::kLike:
    case Operation::kNotLike:
    {
        const FieldValue value = node.left.Read(record);
        if (value.kind == ValueKind::kNull)
        {
            // SQL: NULL neither matches nor fails to match.
            return false;
        }
        if (value.kind != ValueKind::kText)
        {
            error = Fail(codes::InvalidPropertySetting, "field " + Quote(node.left.GetPropertyName()) +
                                                            " holds " + DescribeKind(value.kind) +
                                                            ", not a text");
            return false;
        }
        // The matcher is given m_steps to count its work in, so the bound is checked after the
        // match. For kNotLike the last comparison turns the result round: no match gives false ==
        // false, which is true.
        const bool matched = node.pattern.Matches(value.text, m_steps);
        return WithinSteps(error) && matched == (node.operation == Operation::kLike);
    }
    default: return EvaluateComparison(node, record, error);
    }
}

bool ConditionPlan::EvaluateComparison(const Node& node, const net::object::Object& record, StoreError& error)
{
    const FieldValue left = node.left.Read(record);
    const FieldValue right = node.rightIsField ? node.right.Read(record) : node.constant;
    // Equals and NotEquals are both false when a side is null, so they are not opposites; only the
    // null tests select such records.
    if (left.kind == ValueKind::kNull || right.kind == ValueKind::kNull)
    {
        return false;
    }
    if (left.kind == ValueKind::kText && right.kind == ValueKind::kText)
    {
        // Comparing two texts looks at no more bytes than the shorter one has: 5 bytes against
        // 2000 charge 5. The charge comes first, so that a comparison beyond the bound is not
        // made.
        m_steps += std::min(left.text.size(), right.text.size());
        if (!WithinSteps(error))
        {
            return false;
        }
    }
    const ValueOrder order = CompareValues(left, right);
    // Values of different classes still have an answer for equality: Equals is false and NotEquals
    // true. They have no order, so the other four operations fail on them, while kIncomparable
    // fails all six.
    const bool relational = node.operation != Operation::kEquals && node.operation != Operation::kNotEquals;
    if (order == ValueOrder::kIncomparable || (relational && order == ValueOrder::kDifferentClass))
    {
        error = Fail(codes::InvalidPropertySetting,
                     "field " + Quote(node.left.GetPropertyName()) + " holds " + DescribeKind(left.kind) +
                         ", which does not compare with " + DescribeKind(right.kind));
        return false;
    }
    switch (node.operation)
    {
    case Operation::kEquals: return order == ValueOrder::kEqual;
    case Operation::kNotEquals: return order != ValueOrder::kEqual;
    case Operation::kGreaterThan: return order == ValueOrder::kGreater;
    case Operation::kGreaterThanEquals: return order == ValueOrder::kGreater || order == ValueOrder::kEqual;
    case Operation::kLessThan: return order == ValueOrder::kLess;
    case Operation::kLessThanEquals: return order == ValueOrder::kLess || order == ValueOrder::kEqual;
    // Not reached from Evaluate, which handles the junctions, null tests and patterns itself.
    default: return false;
    }
}

} // namespace nolva::devserver::store
