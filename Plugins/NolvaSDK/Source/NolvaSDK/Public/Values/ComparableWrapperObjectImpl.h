// The concrete wrapper of one engine value: a registered class of the object model with a fixed class id,
// whose one property "m_value" carries the value, plus an optional comparison function (empty unless set).
// Its metaclass is built on first use, after the abstract wrapper WrapperObjectT<X> it derives from.
#pragma once

#include "Values/EngineContainerSerializers.h"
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
    using Comparator = std::function<std::int32_t(const X&, const X&)>;

    // A new instance holds the value type's default (zeroed vectors, an id of -1, empty containers).
    ComparableWrapperObjectImpl() = default;
    explicit ComparableWrapperObjectImpl(X value) : WrapperObjectT<X>(std::move(value)) {}

    Comparator m_comparator;
};

template <class X, int ClassIdValue>
void ComparableWrapperObjectImpl<X, ClassIdValue>::Describe(ClassDescription<ComparableWrapperObjectImpl>& description)
{
    description.DisplayName("ComparableWrapperObjectImpl").template Base<WrapperObjectT<X>>().ClassId(ClassIdValue);
}

} // namespace nolva::net::object
