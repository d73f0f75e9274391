// The DECLARE_* delegate macros for up to six parameters; dynamic ones keep their parameter names.
#pragma once

// Turns one macro line into a named delegate type. The plain, RetVal, multicast and event forms
// expand to a using alias of TDelegate or TMulticastDelegate, so two names declared with one
// signature are the same type and cannot tell overloads apart. The dynamic forms expand to a new
// class derived from an engine base, so equal signatures still give distinct types, and ParamNames
// holds one string for each parameter type passed to that base. The replacements end in their own
// semicolon, so a use compiles with or without one after it.
#define DECLARE_DELEGATE(Name) using Name = TDelegate<void()>;
// R comes before Name, the reverse of the order in which the other arguments follow it; swapping
// the two would declare an alias under the return type's name. The multicast and event forms have
// no such variant: their signatures return void.
#define DECLARE_DELEGATE_RetVal(R, Name) using Name = TDelegate<R()>;
#define DECLARE_MULTICAST_DELEGATE(Name) using Name = TMulticastDelegate<void()>;
// Owner does not appear in the replacement, so it need not be declared yet and restricts nothing:
// the result is the same type as DECLARE_MULTICAST_DELEGATE gives.
#define DECLARE_EVENT(Owner, Name) using Name = TMulticastDelegate<void()>;
// The base is named from the global namespace, so the macro expands correctly inside any namespace
// or class. The aliases name TDelegate and TMulticastDelegate unqualified, so those must be
// visible where they are used.
#define DECLARE_DYNAMIC_DELEGATE(Name)                                    \
  class Name : public ::nolva::platform::engine::TBaseDynamicDelegate<> { \
   public:                                                                \
    static constexpr std::array<const TCHAR*, 0> ParamNames{{}};          \
  };
// ParamNames exists even with no parameters, so generic code can read ParamNames.size() and get 0
// instead of needing a special case.
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE(Name)                                   \
  class Name : public ::nolva::platform::engine::TBaseDynamicMulticastDelegate<> { \
   public:                                                                         \
    static constexpr std::array<const TCHAR*, 0> ParamNames{{}};                   \
  };
#define DECLARE_DELEGATE_OneParam(Name, T1) using Name = TDelegate<void(T1)>;
#define DECLARE_DELEGATE_RetVal_OneParam(R, Name, T1) using Name = TDelegate<R(T1)>;
// The supplied semicolon lets a declaration follow directly: FWorldDelegates writes this macro and
// then a static member of the new type with nothing between them.
#define DECLARE_MULTICAST_DELEGATE_OneParam(Name, T1) using Name = TMulticastDelegate<void(T1)>;
#define DECLARE_EVENT_OneParam(Owner, Name, T1) using Name = TMulticastDelegate<void(T1)>;
// # makes a string of N1 exactly as the argument was spelled, so Damage becomes TEXT("Damage"). N1
// is only text and declares no variable.
#define DECLARE_DYNAMIC_DELEGATE_OneParam(Name, T1, N1)                     \
  class Name : public ::nolva::platform::engine::TBaseDynamicDelegate<T1> { \
   public:                                                                  \
    static constexpr std::array<const TCHAR*, 1> ParamNames{{TEXT(#N1)}};   \
  };
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(Name, T1, N1)                    \
  class Name : public ::nolva::platform::engine::TBaseDynamicMulticastDelegate<T1> { \
   public:                                                                           \
    static constexpr std::array<const TCHAR*, 1> ParamNames{{TEXT(#N1)}};            \
  };
// The preprocessor splits arguments at commas that are not inside parentheses, and angle brackets
// do not protect them. A type such as TMap<FName, int32> would count as two arguments, so give it
// an alias first.
#define DECLARE_DELEGATE_TwoParams(Name, T1, T2) using Name = TDelegate<void(T1, T2)>;
#define DECLARE_DELEGATE_RetVal_TwoParams(R, Name, T1, T2) using Name = TDelegate<R(T1, T2)>;
#define DECLARE_MULTICAST_DELEGATE_TwoParams(Name, T1, T2) using Name = TMulticastDelegate<void(T1, T2)>;
#define DECLARE_EVENT_TwoParams(Owner, Name, T1, T2) using Name = TMulticastDelegate<void(T1, T2)>;
// Types and names alternate. (FOnHit, AActor*, Other, float, Damage) derives from
// TBaseDynamicDelegate<AActor*, float> and stores "Other" at index 0 and "Damage" at index 1.
#define DECLARE_DYNAMIC_DELEGATE_TwoParams(Name, T1, N1, T2, N2)                     \
  class Name : public ::nolva::platform::engine::TBaseDynamicDelegate<T1, T2> {      \
   public:                                                                           \
    static constexpr std::array<const TCHAR*, 2> ParamNames{{TEXT(#N1), TEXT(#N2)}}; \
  };
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(Name, T1, N1, T2, N2)               \
  class Name : public ::nolva::platform::engine::TBaseDynamicMulticastDelegate<T1, T2> { \
   public:                                                                               \
    static constexpr std::array<const TCHAR*, 2> ParamNames{{TEXT(#N1), TEXT(#N2)}};     \
  };
// The types form a function signature, where a top-level const is dropped: const int32 and int32
// give the same alias. The dynamic forms pass them as template arguments, which keep the const.
#define DECLARE_DELEGATE_ThreeParams(Name, T1, T2, T3) using Name = TDelegate<void(T1, T2, T3)>;
#define DECLARE_DELEGATE_RetVal_ThreeParams(R, Name, T1, T2, T3) using Name = TDelegate<R(T1, T2, T3)>;
#define DECLARE_MULTICAST_DELEGATE_ThreeParams(Name, T1, T2, T3) using Name = TMulticastDelegate<void(T1, T2, T3)>;
#define DECLARE_EVENT_ThreeParams(Owner, Name, T1, T2, T3) using Name = TMulticastDelegate<void(T1, T2, T3)>;
#define DECLARE_DYNAMIC_DELEGATE_ThreeParams(Name, T1, N1, T2, N2, T3, N3)                      \
  class Name : public ::nolva::platform::engine::TBaseDynamicDelegate<T1, T2, T3> {             \
   public:                                                                                      \
    static constexpr std::array<const TCHAR*, 3> ParamNames{{TEXT(#N1), TEXT(#N2), TEXT(#N3)}}; \
  };
// The array size is written by hand and must match the number of names. With too few names the
// last entries would silently be null pointers; with too many the class would not compile.
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_ThreeParams(Name, T1, N1, T2, N2, T3, N3)            \
  class Name : public ::nolva::platform::engine::TBaseDynamicMulticastDelegate<T1, T2, T3> {    \
   public:                                                                                      \
    static constexpr std::array<const TCHAR*, 3> ParamNames{{TEXT(#N1), TEXT(#N2), TEXT(#N3)}}; \
  };
#define DECLARE_DELEGATE_FourParams(Name, T1, T2, T3, T4) using Name = TDelegate<void(T1, T2, T3, T4)>;
#define DECLARE_DELEGATE_RetVal_FourParams(R, Name, T1, T2, T3, T4) using Name = TDelegate<R(T1, T2, T3, T4)>;
#define DECLARE_MULTICAST_DELEGATE_FourParams(Name, T1, T2, T3, T4) \
  using Name = TMulticastDelegate<void(T1, T2, T3, T4)>;
#define DECLARE_EVENT_FourParams(Owner, Name, T1, T2, T3, T4) using Name = TMulticastDelegate<void(T1, T2, T3, T4)>;
#define DECLARE_DYNAMIC_DELEGATE_FourParams(Name, T1, N1, T2, N2, T3, N3, T4, N4)                          \
  class Name : public ::nolva::platform::engine::TBaseDynamicDelegate<T1, T2, T3, T4> {                    \
   public:                                                                                                 \
    static constexpr std::array<const TCHAR*, 4> ParamNames{{TEXT(#N1), TEXT(#N2), TEXT(#N3), TEXT(#N4)}}; \
  };
// Each continued line must end in its backslash, and a // comment inside the body would swallow
// the lines joined after it.
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_FourParams(Name, T1, N1, T2, N2, T3, N3, T4, N4)                \
  class Name : public ::nolva::platform::engine::TBaseDynamicMulticastDelegate<T1, T2, T3, T4> {           \
   public:                                                                                                 \
    static constexpr std::array<const TCHAR*, 4> ParamNames{{TEXT(#N1), TEXT(#N2), TEXT(#N3), TEXT(#N4)}}; \
  };
#define DECLARE_DELEGATE_FiveParams(Name, T1, T2, T3, T4, T5) using Name = TDelegate<void(T1, T2, T3, T4, T5)>;
#define DECLARE_DELEGATE_RetVal_FiveParams(R, Name, T1, T2, T3, T4, T5) using Name = TDelegate<R(T1, T2, T3, T4, T5)>;
#define DECLARE_MULTICAST_DELEGATE_FiveParams(Name, T1, T2, T3, T4, T5) \
  using Name = TMulticastDelegate<void(T1, T2, T3, T4, T5)>;
#define DECLARE_EVENT_FiveParams(Owner, Name, T1, T2, T3, T4, T5) \
  using Name = TMulticastDelegate<void(T1, T2, T3, T4, T5)>;
#define DECLARE_DYNAMIC_DELEGATE_FiveParams(Name, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5)                             \
  class Name : public ::nolva::platform::engine::TBaseDynamicDelegate<T1, T2, T3, T4, T5> {                           \
   public:                                                                                                            \
    static constexpr std::array<const TCHAR*, 5> ParamNames{{TEXT(#N1), TEXT(#N2), TEXT(#N3), TEXT(#N4), TEXT(#N5)}}; \
  };
// Being static constexpr, ParamNames is implicitly inline since C++17, so a header that uses the
// macro can be included in several source files without a separate definition.
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_FiveParams(Name, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5)                   \
  class Name : public ::nolva::platform::engine::TBaseDynamicMulticastDelegate<T1, T2, T3, T4, T5> {                  \
   public:                                                                                                            \
    static constexpr std::array<const TCHAR*, 5> ParamNames{{TEXT(#N1), TEXT(#N2), TEXT(#N3), TEXT(#N4), TEXT(#N5)}}; \
  };
#define DECLARE_DELEGATE_SixParams(Name, T1, T2, T3, T4, T5, T6) using Name = TDelegate<void(T1, T2, T3, T4, T5, T6)>;
#define DECLARE_DELEGATE_RetVal_SixParams(R, Name, T1, T2, T3, T4, T5, T6) \
  using Name = TDelegate<R(T1, T2, T3, T4, T5, T6)>;
#define DECLARE_MULTICAST_DELEGATE_SixParams(Name, T1, T2, T3, T4, T5, T6) \
  using Name = TMulticastDelegate<void(T1, T2, T3, T4, T5, T6)>;
#define DECLARE_EVENT_SixParams(Owner, Name, T1, T2, T3, T4, T5, T6) \
  using Name = TMulticastDelegate<void(T1, T2, T3, T4, T5, T6)>;
// Takes 13 arguments, Name and six type and name pairs; any other count is a preprocessor error.
#define DECLARE_DYNAMIC_DELEGATE_SixParams(Name, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5, T6, N6) \
  class Name : public ::nolva::platform::engine::TBaseDynamicDelegate<T1, T2, T3, T4, T5, T6> {  \
   public:                                                                                       \
    static constexpr std::array<const TCHAR*, 6> ParamNames{                                     \
        {TEXT(#N1), TEXT(#N2), TEXT(#N3), TEXT(#N4), TEXT(#N5), TEXT(#N6)}};                     \
  };
// A higher count needs a new macro in each family, with its extra type in the base list, its extra
// name in ParamNames and the array size raised together. Here the valid indices run from 0 to 5.
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_SixParams(Name, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5, T6, N6) \
  class Name : public ::nolva::platform::engine::TBaseDynamicMulticastDelegate<T1, T2, T3, T4, T5, T6> {   \
   public:                                                                                                 \
    static constexpr std::array<const TCHAR*, 6> ParamNames{                                               \
        {TEXT(#N1), TEXT(#N2), TEXT(#N3), TEXT(#N4), TEXT(#N5), TEXT(#N6)}};                               \
  };
