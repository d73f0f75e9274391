// The library's query builders: small trees of the kit's query model, made through the kit's condition
// builder so that they have exactly the shape the kit's own searches send. None touches the facade.
#include "NolvaBlueprintFunctionLibrary.h"

#include "NolvaUtf8.h"
#include "client/core/model/manager/filter/And.h"
#include "client/core/model/manager/filter/Field.h"
#include "client/core/model/manager/filter/Or.h"
#include "client/core/model/manager/filter/builder/ConditionBuilder.h"
#include "client/core/model/manager/filter/builder/ExpectingFieldClause.h"
#include "client/core/model/manager/filter/builder/FieldClauseBuilder.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"

#include <memory>

namespace
{

namespace filter = nolva::client::core::model::manager::filter;
using filter::builder::ConditionBuilder;
using filter::builder::FieldClauseBuilder;
using ObjectPtr = FieldClauseBuilder::ObjectPtr;
using Clause = std::shared_ptr<ConditionBuilder> (FieldClauseBuilder::*)(const ObjectPtr&);
using FieldClause =
    std::shared_ptr<ConditionBuilder> (FieldClauseBuilder::*)(const std::shared_ptr<filter::Field>&);
using Range = std::shared_ptr<ConditionBuilder> (FieldClauseBuilder::*)(const ObjectPtr&, const ObjectPtr&);

// Conditions carry bytes unsigned and floats widened to doubles, unlike property maps.
ObjectPtr ValueOf(bool Value) { return std::make_shared<nolva::net::object::BoolObject>(Value); }
// The exact uint8 overload matters: without it a byte would promote to int and pick the int32
// overload, so 200 would go out as an Int32Number instead of a UInt8Number. The static type of the
// argument alone decides which number class is built.
ObjectPtr ValueOf(uint8 Value) { return std::make_shared<nolva::net::object::UInt8Number>(Value); }
ObjectPtr ValueOf(int32 Value) { return std::make_shared<nolva::net::object::Int32Number>(Value); }
// Widening is exact but keeps the float's own rounding: 0.1f becomes about 0.10000000149, not 0.1,
// and that is the number the condition carries. A value such as 0.5f, which a float holds exactly,
// stays 0.5.
ObjectPtr ValueOf(float Value) { return std::make_shared<nolva::net::object::DoubleNumber>(Value); }
ObjectPtr ValueOf(const FString& Value)
{
    return std::make_shared<nolva::net::object::StringObject>(ToUtf8(Value));
}

// Wraps a name as an operand, so that the right-hand side of a condition is another field instead
// of a constant. The text is not checked here against any list of known fields.
std::shared_ptr<filter::Field> FieldOf(const FString& Name)
{
    return std::make_shared<filter::Field>(ToUtf8(Name));
}

// One clause on the field, taken back out of a new chain: every builder appends exactly one condition.
template <class F>
FNolvaCondition Build(const FString& FieldName, F&& Apply)
{
    // Each call starts its own chain, so conditions built one after another share no builder. The
    // result is held in a local because Apply works on it by reference.
    const auto Where = ConditionBuilder::Create()->Where(ToUtf8(FieldName));
    FNolvaCondition Result;
    // Apply has to return the ConditionBuilder that its clause hands back, since Build is called
    // on that and not on Where. It runs before this function returns, which is why the callers'
    // lambdas can capture their arguments by reference.
    Result.Condition = Apply(*Where)->Build();
    return Result;
}

// T is deduced from Value and selects the ValueOf overload, so one template serves bool, uint8,
// int32, float and FString. The Clause type of Operation fixes the signature, so a name such as
// Equals resolves to the form with one ObjectPtr even where the builder overloads it.
template <class T>
FNolvaCondition Compare(const FString& FieldName, Clause Operation, const T& Value)
{
    // With the field "level", GreaterThan and the int32 7, the chain is Where("level"), then
    // GreaterThan on an Int32Number of 7, then Build.
    return Build(FieldName, [&](FieldClauseBuilder& Where) { return (Where.*Operation)(ValueOf(Value)); });
}

// Comparing two fields goes through the builder's separate methods ending in Field, which take a
// Field pointer. BetweenFields differs: it uses the same builder methods as the constant form.
FNolvaCondition CompareFields(const FString& FieldName, FieldClause Operation, const FString& Other)
{
    return Build(FieldName, [&](FieldClauseBuilder& Where) { return (Where.*Operation)(FieldOf(Other)); });
}

// The Field forms put each bound field into a Value, as the value forms do with their constants.
template <class T>
FNolvaCondition Between(const FString& FieldName, Range Operation, const T& Left, const T& Right)
{
    // Both bounds share one T, so a uint8 paired with an int32 does not compile. They are passed
    // on in the order given, without sorting: 10 and 5 go out as left 10 and right 5.
    return Build(FieldName, [&](FieldClauseBuilder& Where)
                 { return (Where.*Operation)(ValueOf(Left), ValueOf(Right)); });
}
FNolvaCondition BetweenFields(const FString& FieldName, Range Operation, const FString& Left,
                              const FString& Right)
{
    // Field pointers are accepted where Range expects an ObjectPtr, so no separate builder method
    // is needed. A constant range and a field range therefore differ only in what the two operands
    // hold.
    return Build(FieldName, [&](FieldClauseBuilder& Where)
                 { return (Where.*Operation)(FieldOf(Left), FieldOf(Right)); });
}

// Elements are taken as they are: an empty handle stays an empty entry, nested junctions stay nested.
template <class Junction>
FNolvaCondition Join(const TArray<FNolvaCondition>& Conditions)
{
    filter::ConditionVector Entries;
    Entries.reserve(static_cast<size_t>(Conditions.Num()));
    for (const FNolvaCondition& Element : Conditions)
    {
        // This copies the pointer and not the tree behind it, so the new junction shares its
        // children with the handles the caller passed in.
        Entries.push_back(Element.Condition);
    }
    FNolvaCondition Result;
    // Nesting is kept as given: joining A with an existing And of C and D makes two entries, not
    // three. An empty array makes a junction with no entries instead of an empty handle.
    Result.Condition = std::make_shared<Junction>(std::move(Entries));
    return Result;
}

// Builds the sort key for both directions, which differ only in Type. It does not go through
// ConditionBuilder, because an order is a separate object and not a condition.
FNolvaOrder MakeOrder(const FString& FieldName, filter::OrderType Type)
{
    FNolvaOrder Result;
    Result.Order = std::make_shared<filter::Order>(ToUtf8(FieldName), Type);
    return Result;
}

} // namespace

using L = UNolvaBlueprintFunctionLibrary;
using B = FieldClauseBuilder;

// The result is an ordinary condition handle, so it can itself be an element of another And or Or.
FNolvaCondition L::CreateNolvaAndCondition(TArray<FNolvaCondition> conditions)
{
    return Join<filter::And>(conditions);
}
FNolvaOrder L::CreateNolvaAscendingOrder(FString fieldName)
{
    return MakeOrder(fieldName, filter::OrderType::Ascending);
}
FNolvaCondition L::CreateNolvaBoolEqualsCondition(FString fieldName, bool value)
{
    return Compare(fieldName, &B::Equals, value);
}
FNolvaCondition L::CreateNolvaBoolNotEqualsCondition(FString fieldName, bool value)
{
    return Compare(fieldName, &B::NotEquals, value);
}
// Since left and right are both uint8, T is uint8 and both bounds become UInt8Number. Whether the
// ends belong to the range rests wholly on the builder method chosen; the bounds are not adjusted
// by one here.
FNolvaCondition L::CreateNolvaByteBetweenExclusiveCondition(FString fieldName, uint8 left, uint8 right)
{
    return Between(fieldName, &B::BetweenExclusive, left, right);
}
FNolvaCondition L::CreateNolvaByteBetweenInclusiveCondition(FString fieldName, uint8 left, uint8 right)
{
    return Between(fieldName, &B::BetweenInclusive, left, right);
}
FNolvaCondition L::CreateNolvaByteEqualsCondition(FString fieldName, uint8 value)
{
    return Compare(fieldName, &B::Equals, value);
}
FNolvaCondition L::CreateNolvaByteGreaterThanCondition(FString fieldName, uint8 value)
{
    return Compare(fieldName, &B::GreaterThan, value);
}
FNolvaCondition L::CreateNolvaByteGreaterThanEqualsCondition(FString fieldName, uint8 value)
{
    return Compare(fieldName, &B::GreaterThanEquals, value);
}
FNolvaCondition L::CreateNolvaByteLessThanCondition(FString fieldName, uint8 value)
{
    return Compare(fieldName, &B::LessThan, value);
}
FNolvaCondition L::CreateNolvaByteLessThanEqualsCondition(FString fieldName, uint8 value)
{
    return Compare(fieldName, &B::LessThanEquals, value);
}
FNolvaCondition L::CreateNolvaByteNotEqualsCondition(FString fieldName, uint8 value)
{
    return Compare(fieldName, &B::NotEquals, value);
}
FNolvaOrder L::CreateNolvaDescendingOrder(FString fieldName)
{
    return MakeOrder(fieldName, filter::OrderType::Descending);
}
// Here left and right are names of fields, not text values to compare with. The string "10" would
// mean a field called 10.
FNolvaCondition L::CreateNolvaFieldBetweenExclusiveCondition(FString fieldName, FString left, FString right)
{
    return BetweenFields(fieldName, &B::BetweenExclusive, left, right);
}
FNolvaCondition L::CreateNolvaFieldBetweenInclusiveCondition(FString fieldName, FString left, FString right)
{
    return BetweenFields(fieldName, &B::BetweenInclusive, left, right);
}
// The value is the name of a second field. To compare a field with literal text,
// CreateNolvaStringEqualsCondition is the counterpart: it wraps the same FString in a
// StringObject.
FNolvaCondition L::CreateNolvaFieldEqualsCondition(FString fieldName, FString value)
{
    return CompareFields(fieldName, &B::EqualsField, value);
}
FNolvaCondition L::CreateNolvaFieldGreaterThanCondition(FString fieldName, FString value)
{
    return CompareFields(fieldName, &B::GreaterThanField, value);
}
FNolvaCondition L::CreateNolvaFieldGreaterThanEqualsCondition(FString fieldName, FString value)
{
    return CompareFields(fieldName, &B::GreaterThanEqualsField, value);
}
// A null test has no operand, so it fits none of the member pointer types above and calls Build
// directly with its own lambda.
FNolvaCondition L::CreateNolvaFieldIsNotNullCondition(FString fieldName)
{
    return Build(fieldName, [](B& Where) { return Where.IsNotNull(); });
}
FNolvaCondition L::CreateNolvaFieldIsNullCondition(FString fieldName)
{
    return Build(fieldName, [](B& Where) { return Where.IsNull(); });
}
FNolvaCondition L::CreateNolvaFieldLessThanCondition(FString fieldName, FString value)
{
    return CompareFields(fieldName, &B::LessThanField, value);
}
FNolvaCondition L::CreateNolvaFieldLessThanEqualsCondition(FString fieldName, FString value)
{
    return CompareFields(fieldName, &B::LessThanEqualsField, value);
}
FNolvaCondition L::CreateNolvaFieldNotEqualsCondition(FString fieldName, FString value)
{
    return CompareFields(fieldName, &B::NotEqualsField, value);
}
FNolvaCondition L::CreateNolvaFloatBetweenExclusiveCondition(FString fieldName, float left, float right)
{
    return Between(fieldName, &B::BetweenExclusive, left, right);
}
FNolvaCondition L::CreateNolvaFloatBetweenInclusiveCondition(FString fieldName, float left, float right)
{
    return Between(fieldName, &B::BetweenInclusive, left, right);
}
// The comparison carries the widened double with no tolerance added, so a fractional value such as
// 0.1f goes out with its float rounding.
FNolvaCondition L::CreateNolvaFloatEqualsCondition(FString fieldName, float value)
{
    return Compare(fieldName, &B::Equals, value);
}
FNolvaCondition L::CreateNolvaFloatGreaterThanCondition(FString fieldName, float value)
{
    return Compare(fieldName, &B::GreaterThan, value);
}
FNolvaCondition L::CreateNolvaFloatGreaterThanEqualsCondition(FString fieldName, float value)
{
    return Compare(fieldName, &B::GreaterThanEquals, value);
}
FNolvaCondition L::CreateNolvaFloatLessThanCondition(FString fieldName, float value)
{
    return Compare(fieldName, &B::LessThan, value);
}
FNolvaCondition L::CreateNolvaFloatLessThanEqualsCondition(FString fieldName, float value)
{
    return Compare(fieldName, &B::LessThanEquals, value);
}
FNolvaCondition L::CreateNolvaFloatNotEqualsCondition(FString fieldName, float value)
{
    return Compare(fieldName, &B::NotEquals, value);
}
// Bounds keep the full int32 range, negatives included, since they are wrapped without any
// conversion.
FNolvaCondition L::CreateNolvaIntBetweenExclusiveCondition(FString fieldName, int32 left, int32 right)
{
    return Between(fieldName, &B::BetweenExclusive, left, right);
}
FNolvaCondition L::CreateNolvaIntBetweenInclusiveCondition(FString fieldName, int32 left, int32 right)
{
    return Between(fieldName, &B::BetweenInclusive, left, right);
}
FNolvaCondition L::CreateNolvaIntEqualsCondition(FString fieldName, int32 value)
{
    return Compare(fieldName, &B::Equals, value);
}
FNolvaCondition L::CreateNolvaIntGreaterThanCondition(FString fieldName, int32 value)
{
    return Compare(fieldName, &B::GreaterThan, value);
}
FNolvaCondition L::CreateNolvaIntGreaterThanEqualsCondition(FString fieldName, int32 value)
{
    return Compare(fieldName, &B::GreaterThanEquals, value);
}
FNolvaCondition L::CreateNolvaIntLessThanCondition(FString fieldName, int32 value)
{
    return Compare(fieldName, &B::LessThan, value);
}
FNolvaCondition L::CreateNolvaIntLessThanEqualsCondition(FString fieldName, int32 value)
{
    return Compare(fieldName, &B::LessThanEquals, value);
}
FNolvaCondition L::CreateNolvaIntNotEqualsCondition(FString fieldName, int32 value)
{
    return Compare(fieldName, &B::NotEquals, value);
}
// Differs from the And form only in the junction type given to Join, so empty arrays, empty
// handles and nesting are handled alike.
FNolvaCondition L::CreateNolvaOrCondition(TArray<FNolvaCondition> conditions)
{
    return Join<filter::Or>(conditions);
}
// The text operations take a UTF-8 string directly instead of an ObjectPtr, so they cannot go
// through Compare. The value is passed as plain text, with no wildcard added or escaped here.
FNolvaCondition L::CreateNolvaStringContainsCondition(FString fieldName, FString value)
{
    return Build(fieldName, [&](B& Where) { return Where.Contains(ToUtf8(value)); });
}
FNolvaCondition L::CreateNolvaStringEndsWithCondition(FString fieldName, FString value)
{
    return Build(fieldName, [&](B& Where) { return Where.EndsWith(ToUtf8(value)); });
}
// Equality on text does go through Compare, where the FString overload of ValueOf makes the UTF-8
// StringObject.
FNolvaCondition L::CreateNolvaStringEqualsCondition(FString fieldName, FString value)
{
    return Compare(fieldName, &B::Equals, value);
}
FNolvaCondition L::CreateNolvaStringNotEqualsCondition(FString fieldName, FString value)
{
    return Compare(fieldName, &B::NotEquals, value);
}
// Like Contains and EndsWith, this hands the builder the converted text itself; only the method
// called sets where the text must match.
FNolvaCondition L::CreateNolvaStringStartsWithCondition(FString fieldName, FString value)
{
    return Build(fieldName, [&](B& Where) { return Where.StartsWith(ToUtf8(value)); });
}
