// Value conversions between the twelve number types. The system's long and unsigned long are 32-bit on
// every platform, so they are narrowed to their 32-bit value before and after any conversion. Float to
// integer saturates (NaN gives 0), where a plain cast would be undefined.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

namespace nolva::net::object
{

// The value a number of type T stands for: long and unsigned long keep their low 32 bits.
template <class T>
constexpr auto CanonicalValue(T value)
{
    if constexpr (std::is_same_v<T, long>)
    {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
    else if constexpr (std::is_same_v<T, unsigned long>)
    {
        return static_cast<std::uint32_t>(value);
    }
    else
    {
        return value;
    }
}

template <class T>
using CanonicalType = decltype(CanonicalValue(std::declval<T>()));

template <class To, class From>
To ConvertNumber(From from)
{
    const auto value = CanonicalValue(from);
    using V = decltype(value);
    using Target = CanonicalType<To>;
    if constexpr (std::is_floating_point_v<V> && std::is_integral_v<Target>)
    {
        if (std::isnan(value))
        {
            return static_cast<To>(Target{0});
        }
        // Both limits are exact powers of two (or one less), so compare against the exclusive bound.
        constexpr long double kMax = static_cast<long double>(std::numeric_limits<Target>::max()) + 1.0L;
        constexpr long double kMin = static_cast<long double>(std::numeric_limits<Target>::min());
        const long double wide = static_cast<long double>(value);
        if (wide >= kMax)
        {
            return static_cast<To>(std::numeric_limits<Target>::max());
        }
        if (wide < kMin)
        {
            return static_cast<To>(std::numeric_limits<Target>::min());
        }
        if (!std::is_signed_v<Target> && wide <= -1.0L)
        {
            return static_cast<To>(Target{0});
        }
        return static_cast<To>(static_cast<Target>(value));
    }
    else
    {
        return static_cast<To>(static_cast<Target>(value));
    }
}

// Exact numeric three-way comparison across types; a NaN on either side gives 0.
template <class A, class B>
std::int32_t CompareNumbers(A a, B b)
{
    const auto x = CanonicalValue(a);
    const auto y = CanonicalValue(b);
    // Without the const, so that the choice of double below sees double.
    using X = std::remove_cv_t<decltype(x)>;
    using Y = std::remove_cv_t<decltype(y)>;
    if constexpr (std::is_integral_v<X> && std::is_integral_v<Y>)
    {
        if constexpr (std::is_same_v<X, bool> || std::is_same_v<Y, bool>)
        {
            const long long p = static_cast<long long>(x);
            const long long q = static_cast<long long>(y);
            return p > q ? 1 : (p < q ? -1 : 0);
        }
        else
        {
            return std::cmp_greater(x, y) ? 1 : (std::cmp_less(x, y) ? -1 : 0);
        }
    }
    else
    {
        using F = std::conditional_t<std::is_same_v<X, double> || std::is_same_v<Y, double>, double, float>;
        const F p = static_cast<F>(x);
        const F q = static_cast<F>(y);
        if (std::isnan(p) || std::isnan(q))
        {
            return 0;
        }
        return p > q ? 1 : (p < q ? -1 : 0);
    }
}

} // namespace nolva::net::object
