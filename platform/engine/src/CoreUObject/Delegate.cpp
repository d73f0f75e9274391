// The out-of-line failures and name parsing of dynamic delegates.
#include "Delegates/Delegate.h"

namespace nolva::platform::engine {

// Each "::" moves Start past itself, so the last one wins: "A::B::C" gives C, and a string without
// "::" is used whole. P[1] can be read because P[0] is not the terminator. Qualified must not be
// null.
FName FunctionNameFromQualified(const TCHAR* Qualified) {
  const TCHAR* Start = Qualified;
  for (const TCHAR* P = Qualified; *P != 0; ++P)
    if (P[0] == u':' && P[1] == u':') Start = P + 2;
  return FName(Start);
}

void FailDynamicBinding(const UObject* Object, FName Function) {
  LowLevelFatalError(TEXT("binding %s of %s, which is not a registered function"), *Function.ToString(),
                     Object != nullptr ? *Object->GetName() : TEXT("a null object"));
}

void FailSignature(const UFunction* Function) {
  LowLevelFatalError(TEXT("the parameters of %s differ from the delegate's signature"), *Function->GetName());
}

}  // namespace nolva::platform::engine
