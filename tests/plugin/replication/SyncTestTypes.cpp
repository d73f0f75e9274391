/*
 * Registers the sync tests' enums, struct and avatar class with the reflection layer, so that
 * properties can be found by name and walked in a fixed order. Ordinary members are registered
 * through member pointers. Bit-fields have no address, so their shared byte is located by a probe
 * that changes one flag on a temporary avatar and compares the object's bytes. The registration
 * order is part of the contract: tests count properties and index struct members by it.
 */
#include "SyncTestTypes.h"

#include "nolva/platform/engine/Reflection.h"

#include <cstring>

// The names and values are written out by hand and must match the header's enum. Run has value 7
// but position 2, so code that mixes up an entry's index and its value gives a different result.
IMPLEMENT_NOLVA_ENUM(ESyncTestMode, "/Script/SyncTest",
                     {{TEXT("Idle"), 0}, {TEXT("Walk"), 1}, {TEXT("Run"), 7}})
IMPLEMENT_NOLVA_ENUM(ESyncTestLegacy, "/Script/SyncTest", {{TEXT("Legacy_A"), 0}, {TEXT("Legacy_B"), 1}})

IMPLEMENT_NOLVA_STRUCT(FSyncTestStats, "/Script/SyncTest",
                       [](auto& S)
                       {
                           // This order decides the order in which the struct's members become
                           // sync properties: Health, Mana, the three parts of Pos, then Samples.
                           // The container tests index into that list.
                           S.Property(TEXT("Health"), &FSyncTestStats::Health);
                           S.Property(TEXT("Mana"), &FSyncTestStats::Mana);
                           S.Property(TEXT("Pos"), &FSyncTestStats::Pos);
                           S.Property(TEXT("Samples"), &FSyncTestStats::Samples);
                       })

int32 SyncTestFlagByte()
{
    // A function-local static, so the probe object is made once and the three bit-field
    // registrations get the same offset.
    static const int32 Found = []
    {
        auto* Avatar = NewObject<UBP_Avatar_C>();
        alignas(UBP_Avatar_C) unsigned char Before[sizeof(UBP_Avatar_C)];
        // The snapshot has to be taken before the flag is written, and nothing else may touch the
        // object until the comparison, or another byte would differ too.
        std::memcpy(Before, static_cast<void*>(Avatar), sizeof(Before));
        // A new avatar has all three flags at 0. Setting this one turns its byte from 0x00 into
        // 0x02 where bit-fields fill from the lowest bit, and that is the one byte that changes.
        Avatar->bFlagB = 1;
        const auto* After = reinterpret_cast<const unsigned char*>(Avatar);
        // Stays INDEX_NONE if no byte differs.
        int32 Offset = INDEX_NONE;
        for (int32 I = 0; I < static_cast<int32>(sizeof(Before)); ++I)
        {
            if (Before[I] != After[I])
            {
                Offset = I;
            }
        }
        // The probe object is not rooted; marking it lets the next collection take it.
        Avatar->MarkAsGarbage();
        return Offset;
    }();
    return Found;
}

IMPLEMENT_NOLVA_CLASS(UBP_Avatar_C, UObject, "/Script/SyncTest",
                      [](auto& C)
                      {
                          C.Property(TEXT("I8"), &UBP_Avatar_C::I8, CPF_Net);
                          C.Property(TEXT("I16"), &UBP_Avatar_C::I16, CPF_Net);
                          C.Property(TEXT("Score"), &UBP_Avatar_C::Score, CPF_Net);
                          C.Property(TEXT("I64"), &UBP_Avatar_C::I64, CPF_Net);
                          C.Property(TEXT("U16"), &UBP_Avatar_C::U16, CPF_Net);
                          C.Property(TEXT("U32"), &UBP_Avatar_C::U32, CPF_Net);
                          C.Property(TEXT("U64"), &UBP_Avatar_C::U64, CPF_Net);
                          C.Property(TEXT("F"), &UBP_Avatar_C::F, CPF_Net);
                          C.Property(TEXT("D"), &UBP_Avatar_C::D, CPF_Net);
                          C.Property(TEXT("Byte"), &UBP_Avatar_C::Byte, CPF_Net);
                          C.Property(TEXT("LegacyMode"), &UBP_Avatar_C::LegacyMode, CPF_Net);
                          C.Property(TEXT("Mode"), &UBP_Avatar_C::Mode, CPF_Net);
                          C.Property(TEXT("bNative"), &UBP_Avatar_C::bNative, CPF_Net);
                          // The three flags share one byte and differ by mask alone. The masks
                          // follow the declaration order in the header, so reordering the
                          // bit-fields means changing them too.
                          C.BoolBitfield(TEXT("bFlagA"), SyncTestFlagByte(), 0x01, CPF_Net);
                          C.BoolBitfield(TEXT("bFlagB"), SyncTestFlagByte(), 0x02, CPF_Net);
                          C.BoolBitfield(TEXT("bFlagC"), SyncTestFlagByte(), 0x04, CPF_Net);
                          C.Property(TEXT("Title"), &UBP_Avatar_C::Title, CPF_Net);
                          C.Property(TEXT("Door"), &UBP_Avatar_C::Door, CPF_Net);
                          C.Property(TEXT("Label"), &UBP_Avatar_C::Label, CPF_Net);
                          // A C array of three ints registered as one property; the container
                          // test's total counts it once.
                          C.Property(TEXT("Fixed"), &UBP_Avatar_C::Fixed, CPF_Net);
                          // The registered name has non-ASCII letters and differs from the C++
                          // member's name, so a lookup has to use this spelling. It exercises
                          // names that need more than one UTF-8 byte per letter.
                          C.Property(u"Gr\u00f6\u00dfe", &UBP_Avatar_C::Groesse, CPF_Net);
                          C.Property(TEXT("Ints"), &UBP_Avatar_C::Ints, CPF_Net);
                          C.Property(TEXT("Bytes"), &UBP_Avatar_C::Bytes, CPF_Net);
                          C.Property(TEXT("Bools"), &UBP_Avatar_C::Bools, CPF_Net);
                          C.Property(TEXT("Doubles"), &UBP_Avatar_C::Doubles, CPF_Net);
                          C.Property(TEXT("Strings"), &UBP_Avatar_C::Strings, CPF_Net);
                          C.Property(TEXT("Names"), &UBP_Avatar_C::Names, CPF_Net);
                          C.Property(TEXT("Texts"), &UBP_Avatar_C::Texts, CPF_Net);
                          C.Property(TEXT("LegacyModes"), &UBP_Avatar_C::LegacyModes, CPF_Net);
                          // The only property registered with a notify function. Its name must
                          // match the function registered at the end of this list.
                          C.Property(TEXT("Stats"), &UBP_Avatar_C::Stats, CPF_Net | CPF_RepNotify,
                                     TEXT("OnRep_Stats"));
                          // From here to "Kind" come the kinds that yield no sync property; a new
                          // supported member belongs above "Stats", and the expected total changes
                          // with it.
                          C.Property(TEXT("Modes"), &UBP_Avatar_C::Modes, CPF_Net);
                          C.Property(TEXT("StatsList"), &UBP_Avatar_C::StatsList, CPF_Net);
                          C.Property(TEXT("Refs"), &UBP_Avatar_C::Refs, CPF_Net);
                          C.Property(TEXT("Map"), &UBP_Avatar_C::Map, CPF_Net);
                          C.Property(TEXT("Set"), &UBP_Avatar_C::Set, CPF_Net);
                          C.Property(TEXT("Ref"), &UBP_Avatar_C::Ref, CPF_Net);
                          C.Property(TEXT("Weak"), &UBP_Avatar_C::Weak, CPF_Net);
                          C.Property(TEXT("Kind"), &UBP_Avatar_C::Kind, CPF_Net);
                          // Makes the function findable by name on the class. The notify test
                          // depends on that: this name gets registered with the group, while
                          // "OnRep_Missing" does not.
                          C.Function(TEXT("OnRep_Stats"), &UBP_Avatar_C::OnRep_Stats, {});
                      })
