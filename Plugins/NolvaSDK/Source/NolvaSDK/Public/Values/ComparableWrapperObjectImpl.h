// The concrete wrapper of one engine value: a registered class of the object model with a fixed class id,
// whose one property "m_value" carries the value, plus an optional comparison function (empty unless set).
// Its metaclass is built on first use, after the abstract wrapper WrapperObjectT<X> it derives from.
// Wrappers compare by value where the value type has an order, else by position.
#pragma once

#include "Values/EngineContainerSerializers.h"
#include "Values/EngineValueCompare.h"
#include "net/object/WrapperObject.h"

#include <functional>

namespace nolva::net::object
{

template <class X, int ClassIdValue>
class ComparableWrapperObjectImpl final : public WrapperObjectT<X>
{
public:
    NOLVA_OBJECT(ComparableWrapperObjectImpl)

    static constexpr std::int32_t kClassId = ClassIdValue;
    // Called with a copy of the other wrapper's value; its result is passed through unchanged.
    using Comparator = std::function<std::int32_t(X)>;

    // A new instance holds the value type's default (zeroed vectors, an id of -1, empty containers).
    ComparableWrapperObjectImpl() = default;
    explicit ComparableWrapperObjectImpl(X value) : WrapperObjectT<X>(std::move(value)) {}

    // Object maps key by this, so it stays a strict weak ordering: unequal values order by value, never by
    // where the wrappers happen to live, and equal values give 0.
    std::int32_t Compare(const Object& other) const override
    {
        const std::int32_t byClass = CompareAddresses(GetMetaClass(), other.GetMetaClass());
        if (byClass != 0)
        {
            return byClass;
        }
        // The class is final: the same metaclass means the same class.
        const auto& that = static_cast<const ComparableWrapperObjectImpl&>(other);
        if (m_comparator)
        {
            return m_comparator(that.m_value);
        }
        if constexpr (engine_compare::HasValueOrder<X>)
        {
            return engine_compare::CompareValue(this->m_value, that.m_value);
        }
        else
        {
            return CompareAddresses(&this->m_value, &that.m_value);
        }
    }

    Comparator m_comparator;
};

template <class X, int ClassIdValue>
void ComparableWrapperObjectImpl<X, ClassIdValue>::Describe(
    ClassDescription<ComparableWrapperObjectImpl>& description)
{
    description.DisplayName("ComparableWrapperObjectImpl")
        .template Base<WrapperObjectT<X>>()
        .ClassId(ClassIdValue);
}

} // namespace nolva::net::object
