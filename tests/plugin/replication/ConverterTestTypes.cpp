/*
 * Registers USyncConverterTarget and its members with the reflection system, so that code holding
 * only a property's name can reach the value. The lambda receives the class description and adds
 * one property per line through a local macro, which derives both the name and the member pointer
 * from a single token. The macro relies on the lambda's parameter being called C and is undefined
 * again after the registration.
 */
#include "ConverterTestTypes.h"

#include "nolva/platform/engine/Reflection.h"

// Each member under its own name.
#define NOLVA_TARGET_MEMBER(Member) C.Property(TEXT(#Member), &USyncConverterTarget::Member)

// A member gets a property here only if it has a line in the lambda. The lambda is itself a macro
// argument, so a comma outside parentheses in its body would split that argument; the calls below
// keep theirs inside parentheses.
IMPLEMENT_NOLVA_CLASS(USyncConverterTarget, UObject, "/Script/SyncTest",
                      [](auto& C)
                      {
                          // The # operator uses the spelling of the argument, so renaming a member
                          // also changes the name that a lookup must use.
                          NOLVA_TARGET_MEMBER(B);
                          NOLVA_TARGET_MEMBER(Byte);
                          NOLVA_TARGET_MEMBER(LegacyByte);
                          NOLVA_TARGET_MEMBER(I);
                          NOLVA_TARGET_MEMBER(F);
                          NOLVA_TARGET_MEMBER(D);
                          NOLVA_TARGET_MEMBER(S);
                          NOLVA_TARGET_MEMBER(T);
                          NOLVA_TARGET_MEMBER(V);
                          NOLVA_TARGET_MEMBER(V3f);
                          NOLVA_TARGET_MEMBER(R);
                          NOLVA_TARGET_MEMBER(R3f);
                          NOLVA_TARGET_MEMBER(X);
                          NOLVA_TARGET_MEMBER(X3f);
                          NOLVA_TARGET_MEMBER(Q);
                          NOLVA_TARGET_MEMBER(Q4f);
                          NOLVA_TARGET_MEMBER(Context);
                          // Containers are registered in the same way as single values: the member
                          // pointer carries the full declared type, element types included.
                          NOLVA_TARGET_MEMBER(BoolArray);
                          NOLVA_TARGET_MEMBER(ByteArray);
                          NOLVA_TARGET_MEMBER(IntArray);
                          NOLVA_TARGET_MEMBER(FloatArray);
                          NOLVA_TARGET_MEMBER(DoubleArray);
                          NOLVA_TARGET_MEMBER(StringArray);
                          NOLVA_TARGET_MEMBER(TextArray);
                          NOLVA_TARGET_MEMBER(VectorArray);
                          NOLVA_TARGET_MEMBER(Quat4fArray);
                          NOLVA_TARGET_MEMBER(TransformArray);
                          NOLVA_TARGET_MEMBER(IntSet);
                          NOLVA_TARGET_MEMBER(Vector3fSet);
                          NOLVA_TARGET_MEMBER(DoubleSet);
                          NOLVA_TARGET_MEMBER(QuatSet);
                          NOLVA_TARGET_MEMBER(BoolSet);
                          NOLVA_TARGET_MEMBER(IntBoolMap);
                          NOLVA_TARGET_MEMBER(StringRotatorMap);
                          NOLVA_TARGET_MEMBER(IntDoubleMap);
                          NOLVA_TARGET_MEMBER(NameIntMap);
                          NOLVA_TARGET_MEMBER(Int64IntMap);
                          NOLVA_TARGET_MEMBER(IntNameMap);
                          NOLVA_TARGET_MEMBER(I8);
                          NOLVA_TARGET_MEMBER(I16);
                          NOLVA_TARGET_MEMBER(U16);
                          NOLVA_TARGET_MEMBER(U32);
                          NOLVA_TARGET_MEMBER(I64);
                          NOLVA_TARGET_MEMBER(U64);
                          NOLVA_TARGET_MEMBER(N);
                          NOLVA_TARGET_MEMBER(Mode);
                          NOLVA_TARGET_MEMBER(Ref);
                          NOLVA_TARGET_MEMBER(Weak);
                          NOLVA_TARGET_MEMBER(Stats);
                          NOLVA_TARGET_MEMBER(Int64Array);
                          // Further members belong above the closing brace, where both C and the
                          // macro are still available.
                          NOLVA_TARGET_MEMBER(NameArray);
                      })

#undef NOLVA_TARGET_MEMBER
