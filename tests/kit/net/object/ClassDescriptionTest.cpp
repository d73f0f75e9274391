// Describe steps and the metaclass template: property order, base offsets, the warnings for classes
// without a usable id, refused duplicates, abstract classes and shared-pointer metaclasses.
#include "net/object/MetaClassT.h"

#include "net/object/NumberImpl.h"
#include "net/object/SuperFastHash.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace nolva::net::object
{
namespace
{

// Properties listed out of order, with a name that is a prefix of another and names with bytes of 0x80
// and more, which sort after every ASCII name.
class Unsorted final : public Object
{
public:
    // The macro declares the Describe step, which is why each class using it defines Describe
    // outside its body without declaring it.
    NOLVA_OBJECT(Unsorted)
    int m_b = 0;
    short m_ab = 0;
    std::string m_aHigh;
    bool m_upper = false;
    double m_a = 0;
    long long m_roomId = 0;
    ObjectPtr m_messageToRelay;
    unsigned char m_accented = 0;
};

// The calls are deliberately out of order, and nearly every member has a different type, so a
// property bound to the wrong member shows in its value metaclass as well as in its address.
void Unsorted::Describe(ClassDescription<Unsorted>& description)
{
    description.DisplayName("Unsorted").Base<Object>().WireName("test.description.Unsorted");
    description.Property("b", &Unsorted::m_b)
        .Property("ab", &Unsorted::m_ab)
        .Property("a\x80", &Unsorted::m_aHigh)
        .Property("Z", &Unsorted::m_upper)
        .Property("a", &Unsorted::m_a)
        .Property("m_roomId", &Unsorted::m_roomId)
        .Property("m_messageToRelay", &Unsorted::m_messageToRelay)
        .Property("\xC3\xA9", &Unsorted::m_accented);
}

TEST(ClassDescriptionTest, PropertiesAreSortedBytewiseAndTheIndexFollows)
{
    const MetaClass* metaClass = MetaClassT<Unsorted>::GetInstance();
    Unsorted object;
    struct Case
    {
        const char* name;
        // The address of the member inside the local object, compared with the address the
        // property's accessor computes for that same object.
        const void* member;
        const MetaClass* valueMetaClass;
    };
    // The order is by unsigned byte value: "Z" (5A) comes before "a" (61), and "a" before "ab"
    // because a prefix sorts first. "a\x80" follows "ab" since 80 is greater than 62, the code of
    // "b"; a comparison of signed chars would turn these two around. The name starting with C3
    // comes last.
    const Case expected[] = {
        {"Z", &object.m_upper, MetaClassT<bool>::GetInstance()},
        {"a", &object.m_a, MetaClassT<double>::GetInstance()},
        {"ab", &object.m_ab, MetaClassT<short>::GetInstance()},
        {"a\x80", &object.m_aHigh, MetaClassT<std::string>::GetInstance()},
        {"b", &object.m_b, MetaClassT<int>::GetInstance()},
        {"m_messageToRelay", &object.m_messageToRelay, MetaClassT<ObjectPtr>::GetInstance()},
        {"m_roomId", &object.m_roomId, MetaClassT<long long>::GetInstance()},
        {"\xC3\xA9", &object.m_accented, MetaClassT<unsigned char>::GetInstance()},
    };
    const auto& properties = metaClass->GetProperties();
    ASSERT_EQ(properties.size(), std::size(expected));
    for (std::size_t i = 0; i < properties.size(); ++i)
    {
        SCOPED_TRACE("position " + std::to_string(i));
        const Property& property = *properties[i];
        EXPECT_EQ(property.GetName(), expected[i].name);
        // Lookup by name must lead to the same property object as the sorted position.
        EXPECT_EQ(metaClass->FindOwnProperty(expected[i].name), &property);
        // Each property still reaches its own member after the sort.
        EXPECT_EQ(property.GetAccessor()->GetPointer(&object), expected[i].member);
        EXPECT_EQ(property.GetValueMetaClass(), expected[i].valueMetaClass);
    }
    EXPECT_EQ(metaClass->GetDisplayName(), "Unsorted");
    EXPECT_EQ(metaClass->GetName(), "test.description.Unsorted");
    // The wire name becomes the metaclass's name and its hash the class id; the display name has
    // no part in either.
    EXPECT_EQ(metaClass->GetClassId(), SuperFastHash("test.description.Unsorted"));
    EXPECT_EQ(MetaClass::FindByClassId(metaClass->GetClassId()), metaClass);
}

// An interface with a describe step, listed second so that it lies behind the first base.
class Flagged
{
public:
    // Flagged does not derive from Object and does not use the macro, so it declares this step
    // itself.
    static void Describe(ClassDescription<Flagged>& description)
    {
        description.DisplayName("Flagged").WireName("test.description.Flagged");
        description.Property("m_flags", &Flagged::m_flags);
    }
    virtual ~Flagged() = default;
    virtual int GetFlags() const { return m_flags; }

    int m_flags = 0;
};

// The pure virtual Corners makes this class abstract, yet it is described and registered like a
// concrete one so that others can name it as their base.
class Shape : public Object
{
public:
    NOLVA_OBJECT(Shape)
    virtual int Corners() const = 0;
    double m_size = 0;
};

void Shape::Describe(ClassDescription<Shape>& description)
{
    description.DisplayName("Shape").Base<Object>().WireName("test.description.Shape");
    description.Property("m_size", &Shape::m_size);
}

class Triangle final : public Shape, public Flagged
{
public:
    NOLVA_OBJECT(Triangle)
    int Corners() const override { return 3; }
    std::string m_name;
};

void Triangle::Describe(ClassDescription<Triangle>& description)
{
    // The wire name stands between the two Base calls: bases are listed in the order of their
    // calls, whatever other steps come between them.
    description.DisplayName("Triangle").Base<Shape>().WireName("test.description.Triangle").Base<Flagged>();
    description.Property("m_name", &Triangle::m_name);
}

TEST(ClassDescriptionTest, SecondBaseIsListedAtItsSubobjectOffset)
{
    const MetaClass* triangle = MetaClassT<Triangle>::GetInstance();
    const Triangle instance;
    const auto* start = reinterpret_cast<const char*>(&instance);
    // The static_cast moves the pointer to the Flagged part of the object, so the distance from
    // the start is the offset the compiler really uses.
    const auto flaggedOffset = reinterpret_cast<const char*>(static_cast<const Flagged*>(&instance)) - start;
    // With an offset of 0 the checks below would also pass for a description that never computes
    // one.
    ASSERT_NE(flaggedOffset, 0);

    const auto& bases = triangle->GetBases();
    ASSERT_EQ(bases.size(), 2u);
    EXPECT_EQ(bases[0].metaClass, MetaClassT<Shape>::GetInstance());
    EXPECT_EQ(bases[0].offset, 0);
    EXPECT_EQ(bases[1].metaClass, MetaClassT<Flagged>::GetInstance());
    EXPECT_EQ(bases[1].offset, flaggedOffset);
    EXPECT_EQ((ClassDescription<Triangle>::BaseOffset<Flagged>()), flaggedOffset);

    // An interface lists no base and still registers under its wire name.
    const MetaClass* flagged = MetaClassT<Flagged>::GetInstance();
    EXPECT_TRUE(flagged->GetBases().empty());
    EXPECT_EQ(MetaClass::FindByClassId(SuperFastHash("test.description.Flagged")), flagged);
}

TEST(ClassDescriptionTest, AbstractClassesCreateNothingButServeAsBases)
{
    const MetaClass* shape = MetaClassT<Shape>::GetInstance();
    // Asking for an instance of an abstract class is not an error: the result is simply null, and
    // callers have to check for it.
    EXPECT_EQ(shape->CreateInstance(), nullptr);
    EXPECT_EQ(MetaClass::FindByClassId(SuperFastHash("test.description.Shape")), shape);
    EXPECT_TRUE(MetaClassT<Triangle>::GetInstance()->IsSubclassOf(shape));
    // An interface's metaclass makes no instance either: it is not an object.
    EXPECT_EQ(MetaClassT<Flagged>::GetInstance()->CreateInstance(), nullptr);

    // The instance comes back as an untyped pointer owned by the caller. It must be cast to the
    // exact class first, since a direct cast to the second base Flagged would skip the offset.
    void* raw = MetaClassT<Triangle>::GetInstance()->CreateInstance();
    ASSERT_NE(raw, nullptr);
    std::unique_ptr<Triangle> created(static_cast<Triangle*>(raw));
    EXPECT_EQ(created->GetMetaClass(), MetaClassT<Triangle>::GetInstance());
    EXPECT_EQ(created->m_size, 0.0);
    EXPECT_EQ(created->m_flags, 0);
    EXPECT_TRUE(created->m_name.empty());
}

TEST(ClassDescriptionTest, SharedPointerMetaClassStandsForItsClass)
{
    const MetaClass* triangle = MetaClassT<Triangle>::GetInstance();
    const MetaClass* pointer = MetaClassT<std::shared_ptr<Triangle>>::GetInstance();
    EXPECT_TRUE(pointer->IsSharedPtr());
    EXPECT_EQ(pointer->GetValueMetaClass(), triangle);
    // The name is built from the wire name of the class pointed to, and the id is the hash of the
    // whole text, so the pointer type is registered separately from the class.
    EXPECT_EQ(pointer->GetName(), "std::shared_ptr<test.description.Triangle>");
    EXPECT_EQ(pointer->GetClassId(), SuperFastHash("std::shared_ptr<test.description.Triangle>"));
    EXPECT_EQ(MetaClass::FindByClassId(pointer->GetClassId()), pointer);

    // A bare instance of the class, not a shared pointer.
    void* raw = pointer->CreateInstance();
    ASSERT_NE(raw, nullptr);
    std::unique_ptr<Triangle> created(static_cast<Triangle*>(raw));
    EXPECT_EQ(created->GetMetaClass(), triangle);

    const MetaClass* toShape = MetaClassT<std::shared_ptr<Shape>>::GetInstance();
    EXPECT_TRUE(toShape->IsSharedPtr());
    // Creation is passed on to the class pointed to, so a pointer to the abstract Shape gives null
    // just as Shape does.
    EXPECT_EQ(toShape->CreateInstance(), nullptr);
    const MetaClass* toObject = MetaClassT<ObjectPtr>::GetInstance();
    // Object's own name is the number -21 as text, and that text goes between the brackets.
    EXPECT_EQ(toObject->GetName(), "std::shared_ptr<-21>");
    EXPECT_EQ(toObject->GetValueMetaClass(), MetaClassT<Object>::GetInstance());
    EXPECT_EQ(toObject->CreateInstance(), nullptr);
}

// Used by one test only, so that its first GetInstance happens there.
class BuiltOnce final : public Object
{
public:
    NOLVA_OBJECT(BuiltOnce)
};

void BuiltOnce::Describe(ClassDescription<BuiltOnce>& description)
{
    description.DisplayName("BuiltOnce").Base<Object>().WireName("test.description.BuiltOnce");
}

TEST(ClassDescriptionTest, OneMetaClassPerTypeRegisteredOnce)
{
    // The capture must start before the first GetInstance, since the registration is logged while
    // the metaclass is being built.
    test::LogCapture log;
    const MetaClass* first = MetaClassT<BuiltOnce>::GetInstance();
    const MetaClass* second = MetaClassT<BuiltOnce>::GetInstance();
    EXPECT_EQ(first, second);
    // An instance reports the same metaclass object as the template, so comparing pointers is
    // enough to compare types.
    EXPECT_EQ(BuiltOnce().GetMetaClass(), first);
    EXPECT_EQ(log.Count("MetaClass::Register MetaClass name=test.description.BuiltOnce classId="), 1u);
    EXPECT_TRUE(first->GetProperties().empty());
}

// Two classes with one wire name: the first built keeps name and id.
class Original final : public Object
{
public:
    NOLVA_OBJECT(Original)
    int m_value = 0;
};

void Original::Describe(ClassDescription<Original>& description)
{
    description.DisplayName("Original").Base<Object>().WireName("test.description.Duplicate");
    description.Property("m_value", &Original::m_value);
}

// Has the same wire name, and so the same class id, as Original, but is a separate type with its
// own metaclass.
class Impostor final : public Object
{
public:
    NOLVA_OBJECT(Impostor)
    int m_value = 0;
};

void Impostor::Describe(ClassDescription<Impostor>& description)
{
    description.DisplayName("Impostor").Base<Object>().WireName("test.description.Duplicate");
    description.Property("m_value", &Impostor::m_value);
}

// Claims the fixed id of the int number.
class FakeInt final : public Object
{
public:
    NOLVA_OBJECT(FakeInt)
};

void FakeInt::Describe(ClassDescription<FakeInt>& description)
{
    // A fixed id takes the place of a wire name here, and the metaclass's name is then the number
    // as text, "-5".
    description.DisplayName("FakeInt").Base<Object>().ClassId(-5);
}

TEST(ClassDescriptionTest, DuplicatesAreRefusedAndStayUsable)
{
    test::LogCapture log;
    const std::int32_t id = SuperFastHash("test.description.Duplicate");
    // The order of this line and the next matters: whichever metaclass is built first gets the id.
    const MetaClass* original = MetaClassT<Original>::GetInstance();
    const MetaClass* impostor = MetaClassT<Impostor>::GetInstance();
    EXPECT_EQ(MetaClass::FindByClassId(id), original);
    EXPECT_TRUE(log.Contains("MetaClass::Register Duplicate MetaClass classId test.description.Duplicate " +
                             std::to_string(id)));
    EXPECT_TRUE(log.Contains("Could not register metaclass for id " + std::to_string(id) +
                             ", name test.description.Duplicate, display name Impostor"));
    // Only the later class is reported as refused; the one that holds the id must not be.
    EXPECT_FALSE(log.Contains("display name Original"));
    // The refused metaclass is complete.
    EXPECT_EQ(impostor->GetClassId(), id);
    ASSERT_NE(impostor->FindOwnProperty("m_value"), nullptr);
    std::unique_ptr<Impostor> created(static_cast<Impostor*>(impostor->CreateInstance()));
    ASSERT_NE(created, nullptr);
    // Objects of the refused class still report their own metaclass, although a lookup by the
    // shared id leads to Original.
    EXPECT_EQ(created->GetMetaClass(), impostor);

    // The number's metaclass is fetched first so that it already holds -5 when FakeInt asks for
    // it. The log is cleared afterwards to leave only the messages from FakeInt.
    const MetaClass* number = MetaClassT<Int32Number>::GetInstance();
    log.Clear();
    const MetaClass* fake = MetaClassT<FakeInt>::GetInstance();
    EXPECT_EQ(fake->GetName(), "-5");
    EXPECT_TRUE(log.Contains("Could not register metaclass for id -5, name -5, display name FakeInt"));
    EXPECT_EQ(MetaClass::FindByClassId(-5), number);
}

// Described classes that name no id, and a plain struct without a type name.
class NoIdFirst final : public Object
{
public:
    NOLVA_OBJECT(NoIdFirst)
};

void NoIdFirst::Describe(ClassDescription<NoIdFirst>& description)
{
    // Neither WireName nor ClassId is called, so the metaclass falls back to the name
    // "unknown-type" and the id hashed from it.
    description.DisplayName("NoIdFirst").Base<Object>();
}

class NoIdSecond final : public Object
{
public:
    NOLVA_OBJECT(NoIdSecond)
};

void NoIdSecond::Describe(ClassDescription<NoIdSecond>& description)
{
    description.DisplayName("NoIdSecond").Base<Object>();
}

// Neither an Object nor described, so its metaclass has no display name or id of its own to offer.
struct Unnamed
{
    int m_x = 0;
};

TEST(ClassDescriptionTest, ClassesWithoutIdShareTheUnknownTypeId)
{
    // The exact counts below depend on the three classes being built for the first time after this
    // capture starts. The shared id must also still be free, or the first class would be refused
    // too.
    test::LogCapture log;
    const std::int32_t id = SuperFastHash("unknown-type");
    const std::string refused = "Could not register metaclass for id " + std::to_string(id);

    const MetaClass* first = MetaClassT<NoIdFirst>::GetInstance();
    EXPECT_EQ(log.Count("Unknown type id, please specify NOLVA_CLASS_ID."), 1u);
    EXPECT_EQ(first->GetName(), "unknown-type");
    EXPECT_EQ(first->GetClassId(), id);
    // The first class without an id is registered under the shared one like any other; only those
    // after it are refused.
    EXPECT_EQ(MetaClass::FindByClassId(id), first);
    EXPECT_FALSE(log.Contains(refused));

    const MetaClass* second = MetaClassT<NoIdSecond>::GetInstance();
    EXPECT_EQ(log.Count("Unknown type id, please specify NOLVA_CLASS_ID."), 2u);
    EXPECT_EQ(second->GetName(), "unknown-type");
    EXPECT_TRUE(log.Contains(refused + ", name unknown-type, display name NoIdSecond"));
    EXPECT_EQ(MetaClass::FindByClassId(id), first);

    // A plain metaclass is refused by the registry alone, without the constructor's warning.
    const MetaClass* plain = MetaClassT<Unnamed>::GetInstance();
    // The missing-id warning is given for each such class, described or not, so the count rises
    // from 1 to 2 to 3.
    EXPECT_EQ(log.Count("Unknown type id, please specify NOLVA_CLASS_ID."), 3u);
    EXPECT_EQ(plain->GetName(), "unknown-type");
    // The registry reports two duplicates, NoIdSecond and Unnamed, while the next count stays at 1
    // because the other message came for NoIdSecond alone.
    EXPECT_EQ(log.Count("MetaClass::Register Duplicate MetaClass classId unknown-type " + std::to_string(id)),
              2u);
    EXPECT_EQ(log.Count(refused), 1u);
    EXPECT_EQ(MetaClass::FindByClassId(id), first);
    // Being refused by the registry does not stop creation: the metaclass still makes a
    // value-initialised or default-initialised Unnamed whose m_x is 0.
    std::unique_ptr<Unnamed> created(static_cast<Unnamed*>(plain->CreateInstance()));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->m_x, 0);
}

// Declared ahead so that TypeName can be specialised for it before the class body uses the macro.
// The unnamed namespace is closed for the specialisation, which has to stand in the namespace of
// the primary template, and is opened again afterwards.
class Nameless;

} // namespace

// The type name hashes to 0 (a lone 0xFF byte), so no id can be made for the class.
template <>
struct TypeName<Nameless>
{
    // Gives the same text whatever the flag says, so the name hashes to 0 on either path.
    static std::string Get(bool) { return "\xff"; }
};

namespace
{

class Nameless final : public Object
{
public:
    NOLVA_OBJECT(Nameless)
};

void Nameless::Describe(ClassDescription<Nameless>& description)
{
    // No wire name is set, so the name comes from the TypeName specialisation above.
    description.DisplayName("Nameless").Base<Object>();
}

TEST(ClassDescriptionTest, ClassWhoseIdHashesToZeroIsNotRegistered)
{
    test::LogCapture log;
    // Checks the premise first: if the hash of this byte were not 0, the class would get an
    // ordinary id and the rest would test something else.
    ASSERT_EQ(SuperFastHash("\xff"), 0);
    const MetaClass* nameless = MetaClassT<Nameless>::GetInstance();
    EXPECT_EQ(nameless->GetClassId(), 0);
    EXPECT_TRUE(log.Contains("Class id not generated for class \xff, display name Nameless"));
    EXPECT_FALSE(log.Contains("MetaClass::Register MetaClass name=\xff"));
    // 0 stands for "no id", so a lookup with it must find nothing, even after a metaclass with
    // that id was built.
    EXPECT_EQ(MetaClass::FindByClassId(0), nullptr);
    std::unique_ptr<Nameless> created(static_cast<Nameless*>(nameless->CreateInstance()));
    // The class can still be created through its metaclass pointer; it just cannot be found by id.
    EXPECT_NE(created, nullptr);
}

} // namespace
} // namespace nolva::net::object
