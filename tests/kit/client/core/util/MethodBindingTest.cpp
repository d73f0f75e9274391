// Member functions bound to an object held by raw pointer, as the plugin subscribes them to event lists.
#include "client/core/util/MethodBinding.h"
#include "client/core/util/DelegateList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nolva::client::core::util
{
namespace
{

class Base
{
public:
    virtual ~Base() = default;
    virtual void OnEvent(int code, const std::string& text)
    {
        seen.push_back("base " + std::to_string(code) + text);
    }
    // A const member, used to bind through a pointer to a const object.
    int Twice(int value) const { return 2 * value; }
    // Takes a move-only argument by value, so the binding has to forward it without copying.
    void Take(std::unique_ptr<int> value) { taken = *value; }

    std::vector<std::string> seen;
    int taken = 0;
};

class Derived : public Base
{
public:
    void OnEvent(int code, const std::string& text) override
    {
        seen.push_back("derived " + std::to_string(code) + text);
    }
};

TEST(MethodBindingTest, CallsTheMemberFunctionOnTheObject)
{
    Derived object;
    // Names the base class's function but binds a Derived object. The override must run, as it
    // does in a normal call through a member pointer.
    const auto bound = MethodBinding::BindRaw(&object, &Base::OnEvent);
    bound(3, "x");
    EXPECT_EQ(object.seen, std::vector<std::string>{"derived 3x"}) << "through the virtual call";

    const Base& constObject = object;
    EXPECT_EQ(MethodBinding::BindRaw(&constObject, &Base::Twice)(21), 42);

    MethodBinding::BindRaw(&object, &Base::Take)(std::make_unique<int>(9));
    EXPECT_EQ(object.taken, 9) << "move-only arguments pass through";
}

TEST(MethodBindingTest, SubscribesToAnEventListUntilRemoved)
{
    // The binding holds a raw pointer and does not keep the object alive. Declared before the
    // list, the object is destroyed after it and outlives the subscription.
    Base object;
    DelegateList<int, const std::string&> list;
    const auto id = list.Add(MethodBinding::BindRaw(&object, &Base::OnEvent));
    list.Invoke(1, "a");
    list.Remove(id);
    list.Invoke(2, "b");
    // The second Invoke leaves no entry, because the handler had been removed.
    EXPECT_EQ(object.seen, std::vector<std::string>{"base 1a"});
}

} // namespace
} // namespace nolva::client::core::util
