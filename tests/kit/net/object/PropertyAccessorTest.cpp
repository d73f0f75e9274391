// Property accessors: members found through base-adjusted pointers, copy assignment including
// self-assignment and shared ownership, and enumerations that travel as int.
#include "net/object/PropertyAccessor.h"

#include "net/object/MetaClassT.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace nolva::net::object
{
namespace
{

// A described interface, second base of Record and so at a non-zero offset in it.
class Tagged
{
public:
    static void Describe(ClassDescription<Tagged>& description)
    {
        // m_tag is registered with Tagged, so its accessor works on the address of a Tagged, not
        // on that of a Record containing one.
        description.DisplayName("Tagged").WireName("test.accessor.Tagged").Property("m_tag", &Tagged::m_tag);
    }
    virtual ~Tagged() = default;
    virtual int GetTag() const { return m_tag; }

    int m_tag = 0;
};

enum class Mode : int
{
    kOff = 0,
    // A value other than 0 and 1, so that a conversion through bool could not pass for one through
    // int.
    kOn = 7,
};

class Record final : public Object, public Tagged
{
public:
    // The macro declares the Describe function that is defined below the class.
    NOLVA_OBJECT(Record)
    std::string m_text;
    std::map<std::string, ObjectPtr> m_table;
    ObjectPtr m_child;
    Mode m_mode = Mode::kOff;
    long long m_id = 0;
};

void Record::Describe(ClassDescription<Record>& description)
{
    // The order of the Base calls is the order in GetBases: Object gets index 0 and Tagged index
    // 1, which the offset test reads by position.
    description.DisplayName("Record").Base<Object>().WireName("test.accessor.Record").Base<Tagged>();
    description.Property("m_text", &Record::m_text)
        .Property("m_table", &Record::m_table)
        .Property("m_child", &Record::m_child)
        .EnumProperty("m_mode", &Record::m_mode)
        .Property("m_id", &Record::m_id);
}

// Looks the name up from Record, including its bases, so "m_tag" is found although Tagged
// describes it. For such a property the caller must add the base offset to the object's address
// before using the accessor.
const PropertyAccessor& AccessorOf(const std::string& name)
{
    const Property* property = MetaClassT<Record>::GetInstance()->FindProperty(name);
    EXPECT_NE(property, nullptr) << name;
    return *property->GetAccessor();
}

TEST(PropertyAccessorTest, BasePropertyIsReachedOnlyThroughTheBaseOffset)
{
    const MetaClass* record = MetaClassT<Record>::GetInstance();
    const auto& bases = record->GetBases();
    ASSERT_EQ(bases.size(), 2u);
    ASSERT_EQ(bases[1].metaClass, MetaClassT<Tagged>::GetInstance());
    const std::int64_t offset = bases[1].offset;
    // If Tagged started at the same address as Record, the adjusted and unadjusted pointers would
    // agree and the checks below could not tell them apart.
    ASSERT_NE(offset, 0);

    Record object;
    // Offsets are in bytes, so the arithmetic has to be done on a char pointer.
    char* start = reinterpret_cast<char*>(&object);
    const PropertyAccessor& tag = AccessorOf("m_tag");
    EXPECT_EQ(tag.GetPointer(start + offset), &object.m_tag);
    // The unadjusted start leads to a different address. The address is only compared, never read,
    // as no int need live there.
    EXPECT_NE(tag.GetPointer(start), &object.m_tag);

    const int value = 42;
    // SetValue takes the address of a value of the member's type and needs the same adjusted start
    // as GetPointer.
    tag.SetValue(start + offset, &value);
    EXPECT_EQ(object.m_tag, 42);
    EXPECT_EQ(object.GetTag(), 42);

    // Own properties are relative to the object itself.
    EXPECT_EQ(AccessorOf("m_text").GetPointer(&object), &object.m_text);
    EXPECT_EQ(AccessorOf("m_id").GetPointer(&object), &object.m_id);
}

TEST(PropertyAccessorTest, SelfAssignmentLeavesMembersUnchanged)
{
    Record object;
    object.m_text = "a text long enough to live on the heap, not in the small buffer";
    const ObjectPtr key = std::make_shared<StringObject>("key");
    const ObjectPtr value = std::make_shared<Int32Number>(5);
    object.m_table = {{"one", key}, {"two", value}};

    // Source and target are the same string. An accessor that cleared the member before copying
    // would leave it empty.
    AccessorOf("m_text").SetValue(&object, &object.m_text);
    EXPECT_EQ(object.m_text, "a text long enough to live on the heap, not in the small buffer");

    AccessorOf("m_table").SetValue(&object, &object.m_table);
    ASSERT_EQ(object.m_table.size(), 2u);
    EXPECT_EQ(object.m_table.at("one"), key);
    EXPECT_EQ(object.m_table.at("two"), value);

    object.m_child = value;
    AccessorOf("m_child").SetValue(&object, &object.m_child);
    EXPECT_EQ(object.m_child, value);

    // A value from elsewhere is copied, not moved.
    const std::map<std::string, ObjectPtr> replacement = {{"three", key}};
    AccessorOf("m_table").SetValue(&object, &replacement);
    // The new map replaces the old one and is not merged into it: two entries before, one after.
    ASSERT_EQ(object.m_table.size(), 1u);
    EXPECT_EQ(object.m_table.at("three"), key);
    EXPECT_EQ(replacement.size(), 1u);
}

TEST(PropertyAccessorTest, SharedPointerMemberSharesTheValueAndReleasesTheOld)
{
    Record object;
    auto old = std::make_shared<Int32Number>(1);
    object.m_child = old;
    // A weak pointer watches the number without owning it, so once old is reset the member is its
    // only owner.
    const std::weak_ptr<Int32Number> watch = old;
    old.reset();
    ASSERT_FALSE(watch.expired());

    const ObjectPtr next = std::make_shared<Int32Number>(2);
    AccessorOf("m_child").SetValue(&object, &next);
    EXPECT_EQ(object.m_child.get(), next.get());
    // The two owners are next and m_child. A third would mean that the accessor had kept a copy.
    EXPECT_EQ(next.use_count(), 2);
    EXPECT_TRUE(watch.expired());

    const ObjectPtr none;
    // The argument is the address of an empty pointer, not a null address. Assigning it clears the
    // member and gives up its share, which takes the count of next from 2 back to 1.
    AccessorOf("m_child").SetValue(&object, &none);
    EXPECT_EQ(object.m_child, nullptr);
    EXPECT_EQ(next.use_count(), 1);
}

TEST(PropertyAccessorTest, EnumerationTravelsAsInt)
{
    const Property* property = MetaClassT<Record>::GetInstance()->FindOwnProperty("m_mode");
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->GetValueMetaClass(), MetaClassT<int>::GetInstance());
    EXPECT_EQ(property->GetValueMetaClass()->GetName(), "int");

    Record object;
    const PropertyAccessor& accessor = *property->GetAccessor();
    EXPECT_EQ(accessor.GetPointer(&object), &object.m_mode);
    // The value is passed as a plain int. Mode has int as its underlying type, so 7 arrives as
    // kOn.
    const int on = 7;
    accessor.SetValue(&object, &on);
    EXPECT_EQ(object.m_mode, Mode::kOn);
    // The serializer of int, so the member is written and read as a 32-bit integer.
    EXPECT_NE(dynamic_cast<serialization::serializer::DynamicSerializerImpl<int>*>(accessor.GetSerializer()),
              nullptr);

    const Property* id = MetaClassT<Record>::GetInstance()->FindOwnProperty("m_id");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->GetValueMetaClass()->GetName(), "long long");
    // The long long member must have a serializer of its own type. dynamic_cast gives null for one
    // of another type, so an int serializer would fail here.
    EXPECT_NE(dynamic_cast<serialization::serializer::DynamicSerializerImpl<long long>*>(
                  id->GetAccessor()->GetSerializer()),
              nullptr);
}

} // namespace
} // namespace nolva::net::object
