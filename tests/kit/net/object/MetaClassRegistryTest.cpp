// Registration rules of the class registry, the two root metaclasses, property and base lookups, the
// dynamic type test through a second base, and the identity order of plain objects.
#include "net/object/MetaClassRegistry.h"

#include "net/object/MetaClass.h"
#include "net/object/MetaClassT.h"
#include "net/object/SuperFastHash.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nolva::net::object
{
namespace
{

// A metaclass built by hand, so that registration runs without the templates. The registry keeps
// pointers to it, so it lives until the process ends.
class FakeMetaClass final : public MetaClass
{
public:
    // The name is set here because registration takes it from the metaclass itself. An empty name
    // is allowed, and SetClassId then fills it in.
    explicit FakeMetaClass(const std::string& name) { SetName(name); }

    // The vector holds unique pointers, so when it grows the metaclasses stay where they are and
    // references returned earlier remain valid. Two calls with one name give two distinct
    // metaclasses, which the name conflict tests rely on.
    static FakeMetaClass& Make(const std::string& name)
    {
        static std::vector<std::unique_ptr<FakeMetaClass>> all;
        all.push_back(std::make_unique<FakeMetaClass>(name));
        return *all.back();
    }

    // Registration needs no instance, so the fake creates none.
    void* CreateInstance() const override { return nullptr; }
    const MetaClass* GetValueMetaClass() const override { return this; }
    bool IsSharedPtr() const override { return false; }
};

// Builds the expected log text with the id that was asked for, not the one the metaclass holds:
// refusing Other at 71011 gives a line ending in "test.registry.Other 71011", although its own
// field is still 0.
std::string DuplicateWarning(const std::string& name, std::int32_t id)
{
    return "MetaClass::Register Duplicate MetaClass classId " + name + " " + std::to_string(id);
}

// The registry is shared by the whole process and these tests do not undo their registrations, so
// a new test needs ids and names that no other test uses.
TEST(MetaClassRegistryTest, RegistersUnderTheIdAndSetsTheField)
{
    // The capture is created before the first Register call, so that the line written by that call
    // is counted.
    test::LogCapture log;
    FakeMetaClass& first = FakeMetaClass::Make("test.registry.First");

    EXPECT_TRUE(MetaClass::Register(&first, 71001));
    EXPECT_EQ(MetaClass::FindByClassId(71001), &first);
    // The static lookup on MetaClass and the one on the registry instance must agree.
    EXPECT_EQ(MetaClassRegistry::GetInstance().FindByClassId(71001), &first);
    EXPECT_EQ(first.GetClassId(), 71001);
    EXPECT_EQ(first.GetName(), "test.registry.First");
    EXPECT_EQ(log.Count("MetaClass::Register MetaClass name=test.registry.First classId=71001"), 1u);
    EXPECT_FALSE(log.Contains("Duplicate"));
    EXPECT_EQ(MetaClass::FindByClassId(71002), nullptr);
}

// A taken id is refused even to the metaclass that holds it. Repeating a registration is therefore
// not harmless when the id is non-zero, unlike the id 0 case tested further down.
TEST(MetaClassRegistryTest, TakenIdIsRefusedAndTheHolderStays)
{
    test::LogCapture log;
    FakeMetaClass& holder = FakeMetaClass::Make("test.registry.Holder");
    FakeMetaClass& other = FakeMetaClass::Make("test.registry.Other");
    ASSERT_TRUE(MetaClass::Register(&holder, 71011));

    // The same metaclass again under its own id.
    EXPECT_FALSE(MetaClass::Register(&holder, 71011));
    EXPECT_TRUE(log.Contains(DuplicateWarning("test.registry.Holder", 71011)));

    EXPECT_FALSE(MetaClass::Register(&other, 71011));
    EXPECT_TRUE(log.Contains(DuplicateWarning("test.registry.Other", 71011)));
    EXPECT_EQ(MetaClass::FindByClassId(71011), &holder);
    // A refusal must come before the field is written. Otherwise the metaclass would claim an id
    // under which a lookup finds the holder.
    EXPECT_EQ(other.GetClassId(), 0);

    // The refusal left no name entry behind: the name is still free for its owner.
    EXPECT_TRUE(MetaClass::Register(&other, 71012));
    EXPECT_EQ(MetaClass::FindByClassId(71012), &other);
}

TEST(MetaClassRegistryTest, NameHeldByAnotherMetaClassIsRefused)
{
    test::LogCapture log;
    FakeMetaClass& owner = FakeMetaClass::Make("test.registry.Shared");
    FakeMetaClass& intruder = FakeMetaClass::Make("test.registry.Shared");
    ASSERT_TRUE(MetaClass::Register(&owner, 71021));

    // Id 71022 is free, so the name alone causes this refusal. The lookup after it shows that no
    // id entry was made before the name was checked.
    EXPECT_FALSE(MetaClass::Register(&intruder, 71022));
    EXPECT_TRUE(log.Contains(DuplicateWarning("test.registry.Shared", 71022)));
    EXPECT_EQ(MetaClass::FindByClassId(71022), nullptr);
    EXPECT_EQ(intruder.GetClassId(), 0);

    // Clearing the log leaves only what the next call writes to be searched.
    log.Clear();
    // Id 0 skips the id entry but not the name check, so it is no way around a name that is
    // already held.
    EXPECT_FALSE(MetaClass::Register(&intruder, 0));
    EXPECT_TRUE(log.Contains(DuplicateWarning("test.registry.Shared", 0)));
    EXPECT_EQ(MetaClass::FindByClassId(71021), &owner);
}

// Id 0 means no id: the call succeeds and reserves the name, but nothing can be found under 0. A
// later registration of another metaclass with that name is then refused even with a free id,
// which is how the test sees the otherwise invisible name entry.
TEST(MetaClassRegistryTest, IdZeroMakesOnlyTheNameEntry)
{
    test::LogCapture log;
    FakeMetaClass& named = FakeMetaClass::Make("test.registry.NameOnly");
    FakeMetaClass& rival = FakeMetaClass::Make("test.registry.NameOnly");

    EXPECT_TRUE(MetaClass::Register(&named, 0));
    EXPECT_EQ(named.GetClassId(), 0);
    EXPECT_EQ(MetaClass::FindByClassId(0), nullptr);
    // Its own name again is no conflict.
    EXPECT_TRUE(MetaClass::Register(&named, 0));
    EXPECT_FALSE(log.Contains("Duplicate"));
    // The name entry exists.
    EXPECT_FALSE(MetaClass::Register(&rival, 71031));
    EXPECT_EQ(MetaClass::FindByClassId(71031), nullptr);

    // A class id field set beforehand is left as it is.
    FakeMetaClass& preset = FakeMetaClass::Make("test.registry.Preset");
    // Setting the field registers nothing by itself, so after the call with id 0 the metaclass
    // reports 71032 while a lookup of 71032 finds nothing.
    preset.SetClassId(71032);
    EXPECT_TRUE(MetaClass::Register(&preset, 0));
    EXPECT_EQ(preset.GetClassId(), 71032);
    EXPECT_EQ(MetaClass::FindByClassId(71032), nullptr);
}

// A registered metaclass may register again under a different free id. That counts as a move, not
// a duplicate: its own name entry is no conflict, the old id entry goes, and the field takes the
// new id.
TEST(MetaClassRegistryTest, RegisteringUnderANewIdMovesTheMetaClass)
{
    test::LogCapture log;
    FakeMetaClass& mover = FakeMetaClass::Make("test.registry.Mover");
    ASSERT_TRUE(MetaClass::Register(&mover, 71041));
    // A lookup before the move must not be remembered past it.
    EXPECT_EQ(MetaClass::FindByClassId(71041), &mover);

    EXPECT_TRUE(MetaClass::Register(&mover, 71042));
    EXPECT_EQ(MetaClass::FindByClassId(71041), nullptr);
    EXPECT_EQ(MetaClass::FindByClassId(71042), &mover);
    EXPECT_EQ(mover.GetClassId(), 71042);
    EXPECT_EQ(mover.GetName(), "test.registry.Mover");

    // The old id is free again.
    FakeMetaClass& successor = FakeMetaClass::Make("test.registry.Successor");
    // This succeeds only if the move removed the old entry itself. Had 71041 still been held by
    // the mover, the call would be refused as a duplicate.
    EXPECT_TRUE(MetaClass::Register(&successor, 71041));
    EXPECT_EQ(MetaClass::FindByClassId(71041), &successor);
}

// The field of a metaclass is not proof that it is registered under that id. Here the claimant
// carries 71051 while the entry belongs to the holder, so a move must check whose entry it is
// before removing it. Erasing by the field alone would make the holder impossible to find.
TEST(MetaClassRegistryTest, MovingNeverRemovesAnotherClassEntry)
{
    test::LogCapture log;
    FakeMetaClass& holder = FakeMetaClass::Make("test.registry.Keeper");
    FakeMetaClass& claimant = FakeMetaClass::Make("test.registry.Claimant");
    ASSERT_TRUE(MetaClass::Register(&holder, 71051));
    // The claimant's field names the holder's id without being registered under it.
    claimant.SetClassId(71051);

    EXPECT_TRUE(MetaClass::Register(&claimant, 71052));
    EXPECT_EQ(MetaClass::FindByClassId(71051), &holder);
    EXPECT_EQ(MetaClass::FindByClassId(71052), &claimant);
    EXPECT_EQ(claimant.GetClassId(), 71052);
}

// Without a name, the metaclass takes the decimal text of its id, sign included, so -71061 becomes
// "-71061". An existing name is kept. In neither case is an entry made in the registry.
TEST(MetaClassRegistryTest, SetClassIdNamesOnlyANamelessMetaClass)
{
    FakeMetaClass& nameless = FakeMetaClass::Make("");
    nameless.SetClassId(-71061);
    EXPECT_EQ(nameless.GetName(), "-71061");
    EXPECT_EQ(nameless.GetClassId(), -71061);
    EXPECT_EQ(MetaClass::FindByClassId(-71061), nullptr);

    FakeMetaClass& named = FakeMetaClass::Make("test.registry.Named");
    named.SetClassId(-71062);
    EXPECT_EQ(named.GetName(), "test.registry.Named");
    EXPECT_EQ(named.GetClassId(), -71062);
}

TEST(MetaClassRegistryTest, SortingMovesPropertiesAndTheIndexFollows)
{
    FakeMetaClass& relay = FakeMetaClass::Make("test.registry.Relay");
    // The accessors may be null here because the test compares only names and property pointers
    // and never reads a value through them.
    relay.AddProperty("m_roomId", nullptr, nullptr);
    relay.AddProperty("m_messageToRelay", nullptr, nullptr);
    // This lookup runs before the sort, so an index filled by it must not survive the sort with
    // old positions.
    ASSERT_EQ(relay.FindOwnProperty("m_roomId"), relay.GetProperties()[0].get());

    // Sorting by name swaps the two, as "m_messageToRelay" comes before "m_roomId". A name index
    // still holding the old positions would send "m_roomId" to slot 0 and return the wrong
    // property, so it has to be renewed together with the order.
    relay.SortProperties();
    ASSERT_EQ(relay.GetProperties().size(), 2u);
    EXPECT_EQ(relay.GetProperties()[0]->GetName(), "m_messageToRelay");
    EXPECT_EQ(relay.GetProperties()[1]->GetName(), "m_roomId");
    EXPECT_EQ(relay.FindOwnProperty("m_messageToRelay"), relay.GetProperties()[0].get());
    EXPECT_EQ(relay.FindOwnProperty("m_roomId"), relay.GetProperties()[1].get());
    EXPECT_EQ(relay.FindOwnProperty("m_other"), nullptr);
}

// The two roots are checked by literal ids because other code can look them up by number. Object
// has no base, and the class of metaclasses has Object as its sole base at offset 0.
TEST(MetaClassRootsTest, ObjectAndMetaClassHaveFixedIds)
{
    const MetaClass* object = MetaClassT<Object>::GetInstance();
    const MetaClass* meta = MetaClassT<MetaClass>::GetInstance();

    EXPECT_EQ(object->GetName(), "-21");
    EXPECT_EQ(object->GetClassId(), -21);
    EXPECT_EQ(object->GetDisplayName(), "");
    EXPECT_TRUE(object->GetBases().empty());
    EXPECT_TRUE(object->GetProperties().empty());
    EXPECT_EQ(object->CreateInstance(), nullptr);
    EXPECT_EQ(MetaClass::FindByClassId(-21), object);

    EXPECT_EQ(meta->GetName(), "-22");
    EXPECT_EQ(meta->GetClassId(), -22);
    EXPECT_EQ(meta->GetDisplayName(), "");
    // The size must be asserted before the element is read, since indexing an empty vector is
    // undefined.
    ASSERT_EQ(meta->GetBases().size(), 1u);
    EXPECT_EQ(meta->GetBases()[0].metaClass, object);
    EXPECT_EQ(meta->GetBases()[0].offset, 0);
    EXPECT_TRUE(meta->GetProperties().empty());
    EXPECT_EQ(meta->CreateInstance(), nullptr);
    EXPECT_EQ(MetaClass::FindByClassId(-22), meta);

    for (const MetaClass* root : {object, meta})
    {
        EXPECT_FALSE(root->IsSharedPtr());
        EXPECT_EQ(root->GetValueMetaClass(), root);
        // A metaclass is itself an object of the class of metaclasses.
        EXPECT_EQ(root->GetMetaClass(), meta);
        // The type test starts at the class of metaclasses, not at the root itself, and reaches
        // Object through its base entry.
        EXPECT_TRUE(root->IsInstanceOf(object));
    }
    EXPECT_EQ(Object().GetMetaClass(), object);
    EXPECT_FALSE(Object().IsInstanceOf(meta));
    // Being an instance and being a subclass are different questions. The metaclass of Object is
    // an instance of the class of metaclasses, but the class Object does not derive from it.
    EXPECT_FALSE(object->IsSubclassOf(meta));
}

// A described interface that is not an Object; as a second base it lies at a non-zero offset.
class Labelled
{
public:
    // Written out by hand inside the class, whereas the Object classes below define theirs outside
    // it after using NOLVA_OBJECT.
    static void Describe(ClassDescription<Labelled>& description)
    {
        description.DisplayName("Labelled").WireName("test.registry.Labelled");
        description.Property("m_label", &Labelled::m_label);
    }
    // The virtual members give this class its own virtual table pointer, so inside Dog it is a
    // real subobject with an address of its own.
    virtual ~Labelled() = default;
    virtual const std::string& GetLabel() const { return m_label; }

    std::string m_label;
};

// Top of the small hierarchy used by the lookup tests: Puppy derives from Dog, and Dog from Animal
// and Labelled. The property depths in those tests depend on this shape.
class Animal : public Object
{
public:
    NOLVA_OBJECT(Animal)
    int m_legs = 0;
};

void Animal::Describe(ClassDescription<Animal>& description)
{
    description.DisplayName("Animal").Base<Object>().WireName("test.registry.Animal");
    description.Property("m_legs", &Animal::m_legs);
}

// The order of the bases matters. Animal comes first and shares the start of the object, while
// Labelled follows at a non-zero offset, and the tests check both.
class Dog : public Animal, public Labelled
{
public:
    NOLVA_OBJECT(Dog)
    bool m_good = false;
};

void Dog::Describe(ClassDescription<Dog>& description)
{
    // The bases are recorded in the order of these calls, Animal at index 0 and Labelled at index
    // 1. Swapping them would break the test that reads them by index.
    description.DisplayName("Dog").Base<Animal>().WireName("test.registry.Dog").Base<Labelled>();
    description.Property("m_good", &Dog::m_good);
}

class Puppy final : public Dog
{
public:
    NOLVA_OBJECT(Puppy)
    short m_age = 0;
};

void Puppy::Describe(ClassDescription<Puppy>& description)
{
    // Only the direct base is named. Animal and Labelled are reached through the base list of Dog.
    description.DisplayName("Puppy").Base<Dog>().WireName("test.registry.Puppy");
    description.Property("m_age", &Puppy::m_age);
}

// Shares nothing but Object with the animals, so it supplies the negative cases of the type test
// and a second class for the comparison test.
class Stone final : public Object
{
public:
    NOLVA_OBJECT(Stone)
    int m_weight = 0;
};

void Stone::Describe(ClassDescription<Stone>& description)
{
    description.DisplayName("Stone").Base<Object>().WireName("test.registry.Stone");
    description.Property("m_weight", &Stone::m_weight);
}

// The search covers the class itself and one level of bases and does not recurse. From Puppy it
// finds m_good in Dog, but m_legs and m_label lie two levels up and give null, although Dog finds
// both.
TEST(MetaClassLookupTest, FindPropertySearchesOwnAndDirectBasesOnly)
{
    const MetaClass* animal = MetaClassT<Animal>::GetInstance();
    const MetaClass* labelled = MetaClassT<Labelled>::GetInstance();
    const MetaClass* dog = MetaClassT<Dog>::GetInstance();
    const MetaClass* puppy = MetaClassT<Puppy>::GetInstance();

    struct Case
    {
        const MetaClass* metaClass;
        const char* name;
        const Property* expected;
    };
    // The expected pointers come from the class that declares each property, so a match means the
    // same Property object is returned, not a copy with the same name.
    const Case cases[] = {
        {puppy, "m_age", puppy->FindOwnProperty("m_age")},
        {puppy, "m_good", dog->FindOwnProperty("m_good")},
        {puppy, "m_legs", nullptr},  // two levels up
        {puppy, "m_label", nullptr}, // the second base of the base
        {dog, "m_legs", animal->FindOwnProperty("m_legs")},
        {dog, "m_label", labelled->FindOwnProperty("m_label")},
        {dog, "m_age", nullptr},
        {dog, "m_missing", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.metaClass->GetDisplayName() + " " + c.name);
        EXPECT_EQ(c.metaClass->FindProperty(c.name), c.expected);
    }
    // Without this check, a null from both lookups would make the m_age row pass.
    ASSERT_NE(puppy->FindOwnProperty("m_age"), nullptr);
    // The own lookup leaves out even the direct base, where FindProperty does find this name.
    EXPECT_EQ(puppy->FindOwnProperty("m_good"), nullptr);
}

TEST(MetaClassLookupTest, IsInstanceOfReachesTheSecondBase)
{
    const Puppy puppy;
    const Dog dog;
    const Stone stone;

    const MetaClass* labelled = MetaClassT<Labelled>::GetInstance();
    const std::vector<BaseClass>& dogBases = MetaClassT<Dog>::GetInstance()->GetBases();
    // Asserted rather than expected, because the lines below index both elements.
    ASSERT_EQ(dogBases.size(), 2u);
    EXPECT_EQ(dogBases[0].metaClass, MetaClassT<Animal>::GetInstance());
    EXPECT_EQ(dogBases[0].offset, 0);
    EXPECT_EQ(dogBases[1].metaClass, labelled);
    const auto* start = reinterpret_cast<const char*>(&dog);
    // The cast to Labelled moves the pointer to that subobject. Subtracting the start of the
    // object, both taken as char pointers, gives the distance in bytes that the description must
    // have recorded.
    EXPECT_EQ(dogBases[1].offset, reinterpret_cast<const char*>(static_cast<const Labelled*>(&dog)) - start);
    EXPECT_NE(dogBases[1].offset, 0);

    struct Case
    {
        const Object* object;
        const MetaClass* metaClass;
        bool expected;
    };
    // Unlike the property search, the type test follows bases to any depth shown here: Puppy
    // reaches Labelled through the second base of Dog. It goes upward only, so a Dog is not a
    // Puppy, and a Puppy object is not a metaclass.
    const Case cases[] = {
        {&puppy, MetaClassT<Puppy>::GetInstance(), true},
        {&puppy, MetaClassT<Dog>::GetInstance(), true},
        {&puppy, MetaClassT<Animal>::GetInstance(), true},
        {&puppy, MetaClassT<Object>::GetInstance(), true},
        {&puppy, labelled, true},
        {&puppy, MetaClassT<Stone>::GetInstance(), false},
        {&puppy, MetaClassT<MetaClass>::GetInstance(), false},
        {&dog, labelled, true},
        {&dog, MetaClassT<Puppy>::GetInstance(), false},
        {&stone, labelled, false},
        {&stone, MetaClassT<Object>::GetInstance(), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.object->GetMetaClass()->GetDisplayName() + " is a " + c.metaClass->GetName());
        EXPECT_EQ(c.object->IsInstanceOf(c.metaClass), c.expected);
    }
}

TEST(ObjectCompareTest, PlainObjectsOrderByClassThenIdentity)
{
    const Object a;
    const Object b;
    const Stone heavy;
    const Stone light;
    const Dog dog;

    EXPECT_EQ(a.Compare(a), 0);
    EXPECT_EQ(heavy.Compare(heavy), 0);
    // Which local object has the lower address is not fixed, so the expected sign is computed with
    // CompareAddresses instead of being written as 1 or -1.
    EXPECT_EQ(a.Compare(b), CompareAddresses(&a, &b));
    EXPECT_EQ(b.Compare(a), -a.Compare(b));
    EXPECT_NE(a.Compare(b), 0);

    // Equal contents do not make two plain objects equal.
    EXPECT_EQ(heavy.Compare(light), CompareAddresses(&heavy, &light));
    EXPECT_NE(heavy.Compare(light), 0);

    // Across classes the metaclass addresses decide, whatever the object addresses.
    const std::int32_t byClass = CompareAddresses(heavy.GetMetaClass(), dog.GetMetaClass());
    // The checks below depend on a non-zero sign. With 0, the swapped comparison would match as
    // well, since -0 is 0, and prove nothing about the order.
    ASSERT_NE(byClass, 0);
    EXPECT_EQ(heavy.Compare(dog), byClass);
    EXPECT_EQ(light.Compare(dog), byClass);
    EXPECT_EQ(dog.Compare(heavy), -byClass);
    // Inheritance plays no part: Object is a base of Dog, yet the two still order by the addresses
    // of their metaclasses.
    EXPECT_EQ(a.Compare(dog), CompareAddresses(a.GetMetaClass(), dog.GetMetaClass()));
}

} // namespace
} // namespace nolva::net::object
