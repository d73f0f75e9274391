/*
 * Makes the functions of UProcedureTarget known to reflection, so that a procedure can find one by
 * name and walk its parameters. Each entry pairs a member pointer with its parameter names in
 * declaration order. The names are typed by hand and have to follow the header.
 */
#include "ProcedureTestTypes.h"

#include "nolva/platform/engine/Reflection.h"

IMPLEMENT_NOLVA_CLASS(
    UProcedureTarget, UObject, "/Script/ProcedureTest",
    [](auto& C)
    {
        using T = UProcedureTarget;
        C.Function(TEXT("CountAndLabel"), &T::CountAndLabel, {TEXT("Count"), TEXT("Label")});
        C.Function(TEXT("ContextFirst"), &T::ContextFirst, {TEXT("context"), TEXT("Count")});
        // Capitalised here and lower case in ContextFirst: both spellings must be recognised as
        // the context.
        C.Function(TEXT("ContextBetween"), &T::ContextBetween,
                   {TEXT("Count"), TEXT("Context"), TEXT("Label")});
        C.Function(TEXT("ContextLast"), &T::ContextLast, {TEXT("Count"), TEXT("Label"), TEXT("context")});
        C.Function(TEXT("ContextAfterOut"), &T::ContextAfterOut,
                   {TEXT("Out"), TEXT("context"), TEXT("Count")});
        // The type alone does not make a context parameter: named Sender, it takes an ordinary
        // argument.
        C.Function(TEXT("ContextNamedSender"), &T::ContextNamedSender, {TEXT("Sender"), TEXT("Count")});
        C.Function(TEXT("ContextByReference"), &T::ContextByReference, {TEXT("context"), TEXT("Count")});
        C.Function(TEXT("CountWithOut"), &T::CountWithOut, {TEXT("Count"), TEXT("Out")});
        C.Function(TEXT("CountWithOutNote"), &T::CountWithOutNote, {TEXT("Count"), TEXT("Note")});
        // Only parameters are named; the return value has no entry.
        C.Function(TEXT("CountWithReturn"), &T::CountWithReturn, {TEXT("Count")});
        C.Function(TEXT("Texts"), &T::Texts, {TEXT("Label"), TEXT("Note"), TEXT("Count")});
        C.Function(TEXT("Doubles"), &T::Doubles, {TEXT("Values")});
        C.Function(TEXT("Ints"), &T::Ints, {TEXT("Values")});
        C.Function(TEXT("Named"), &T::Named, {TEXT("Name"), TEXT("Count")});
        C.Function(TEXT("Nothing"), &T::Nothing, {});
    });
