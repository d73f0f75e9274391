/*
 * Makes the test classes known to the registry before the first test runs. A global googletest
 * environment, added during static initialisation, calls the registration from its SetUp, so
 * linking this code in is enough and tests need no call of their own.
 */
#include "TestClasses.h"

#include <gtest/gtest.h>

namespace nolva::net::serialization::test
{

// A new test class needs a line here, or its id may still be unknown when a test starts by reading
// its bytes.
void RegisterTestClasses()
{
    using object::MetaClassT;
    // TwoProperties first: it holds 0x12345678 unless a test claims the id for GenericPair.
    MetaClassT<TwoProperties>::GetInstance();
    MetaClassT<GenericPair>::GetInstance();
    MetaClassT<GenericChild>::GetInstance();
    MetaClassT<BaseMessage>::GetInstance();
    MetaClassT<DerivedMessage>::GetInstance();
    MetaClassT<TaggedMessage>::GetInstance();
    MetaClassT<RelayMessage>::GetInstance();
    MetaClassT<AbstractShape>::GetInstance();
    MetaClassT<Square>::GetInstance();
    MetaClassT<ChildBox>::GetInstance();
    MetaClassT<AnyBox>::GetInstance();
    MetaClassT<VectorBox>::GetInstance();
    MetaClassT<ListBox>::GetInstance();
    MetaClassT<MetaClassBox>::GetInstance();
    MetaClassT<MetaClassesBox>::GetInstance();
    MetaClassT<LongsBox>::GetInstance();
    MetaClassT<UInt8Box>::GetInstance();
    MetaClassT<Int8Box>::GetInstance();
    MetaClassT<CharBox>::GetInstance();
    MetaClassT<LongBox>::GetInstance();
    MetaClassT<ULongBox>::GetInstance();
    MetaClassT<BytesBox>::GetInstance();
    MetaClassT<TimeBox>::GetInstance();
    MetaClassT<NamedMapBox>::GetInstance();
    MetaClassT<NumberedMapBox>::GetInstance();
    MetaClassT<ChildListBox>::GetInstance();
    MetaClassT<ChildVectorBox>::GetInstance();
    MetaClassT<BaseBox>::GetInstance();
    MetaClassT<StringBox>::GetInstance();
    MetaClassT<Int64Box>::GetInstance();
    MetaClassT<Scalars>::GetInstance();
    MetaClassT<AllKinds>::GetInstance();
    // The built-in value classes are left alone: the manager must make them known itself.
}

namespace
{

class TestClassEnvironment : public ::testing::Environment
{
public:
    // Runs once, ahead of all tests, when static initialisation is already over.
    void SetUp() override { RegisterTestClasses(); }
};

// The variable exists for its initialiser, which must run before RUN_ALL_TESTS. Googletest takes
// ownership of the environment and deletes it.
[[maybe_unused]] const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new TestClassEnvironment());

} // namespace

} // namespace nolva::net::serialization::test
