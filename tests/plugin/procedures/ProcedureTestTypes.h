// An object whose functions are called as remote procedures: each records the values it ran with.
#pragma once

#include "CoreMinimal.h"
#include "Records/NolvaRpcContext.h"
#include "UObject/Object.h"

#include <string>
#include <utility>
#include <vector>

// The values one function ran with. The tests also use it to write down the run they expect.
struct FProcedureRun
{
    // Every argument has a default, so a braced list can stop early: {"Nothing"} leaves Count at 0
    // and the texts empty.
    FProcedureRun(std::string InFunction = {}, int32 InCount = 0, FString InLabel = {}, FString InNote = {},
                  FNolvaRpcContext InContext = {})
        : Function(std::move(InFunction)), Count(InCount), Label(std::move(InLabel)), Note(std::move(InNote)),
          Context(InContext)
    {
    }
    std::string Function;
    int32 Count = 0;
    FString Label;
    FString Note;
    FNolvaRpcContext Context;
};

// Each function appends one record to Runs, so an unchanged size means that nothing ran. The
// signatures differ in where the context, out parameters and return value stand.
class UProcedureTarget : public UObject
{
    GENERATED_BODY()
public:
    void CountAndLabel(int32 Count, FString Label) { Runs.push_back({"CountAndLabel", Count, Label}); }
    void ContextFirst(FNolvaRpcContext context, int32 Count)
    {
        Runs.push_back({"ContextFirst", Count, {}, {}, context});
    }
    void ContextBetween(int32 Count, FNolvaRpcContext Context, FString Label)
    {
        Runs.push_back({"ContextBetween", Count, Label, {}, Context});
    }
    void ContextLast(int32 Count, FString Label, FNolvaRpcContext context)
    {
        Runs.push_back({"ContextLast", Count, Label, {}, context});
    }
    // The out parameter comes first so that the context's place among the parameters, 1, differs
    // from its place among the arguments, 0.
    void ContextAfterOut(int32& Out, FNolvaRpcContext context, int32 Count)
    {
        // Writes through the reference, which needs real storage in the parameter block although
        // no argument was passed for it.
        Out = Count;
        Runs.push_back({"ContextAfterOut", Count, {}, {}, context});
    }
    void ContextNamedSender(FNolvaRpcContext Sender, int32 Count)
    {
        Runs.push_back({"ContextNamedSender", Count, {}, {}, Sender});
    }
    void ContextByReference(const FNolvaRpcContext& context, int32 Count)
    {
        Runs.push_back({"ContextByReference", Count, {}, {}, context});
    }
    void CountWithOut(int32 Count, int32& Out)
    {
        Out = Count;
        Runs.push_back({"CountWithOut", Count});
    }
    // Reads the text it was given to fill, which only its property's initialisation makes a valid text.
    void CountWithOutNote(int32 Count, FText& Note)
    {
        Runs.push_back({"CountWithOutNote", Count, {}, Note.ToString()});
        // Assigning releases the old text, so the block must hold a live one, and the new text has
        // to be destroyed with the block.
        Note = FText::FromString(FString(u"filled"));
    }
    int32 CountWithReturn(int32 Count)
    {
        Runs.push_back({"CountWithReturn", Count});
        return Count;
    }
    void Texts(FString Label, FText Note, int32 Count)
    {
        Runs.push_back({"Texts", Count, Label, Note.ToString()});
    }
    // For arrays, Count holds the number of elements.
    void Doubles(const TArray<double>& Values) { Runs.push_back({"Doubles", Values.Num()}); }
    void Ints(const TArray<int32>& Values) { Runs.push_back({"Ints", Values.Num()}); }
    // The name is recorded as the label.
    void Named(FName Name, int32 Count) { Runs.push_back({"Named", Count, Name.ToString()}); }
    void Nothing() { Runs.push_back({"Nothing"}); }

    // In call order. Nothing here empties it, so a test making several calls clears it or counts
    // on.
    std::vector<FProcedureRun> Runs;
};
