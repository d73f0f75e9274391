// The forms of an object header that the kit's decoder takes with four bytes of class id: the fixext 4 the
// encoder writes, and ext 8, 16 and 32 that a peer may write instead, so that a reader of raw bodies can be
// held to every one.
#pragma once

#include "support/WireBytes.h"

#include <stdexcept>

namespace nolva::test
{

enum class HeaderForm
{
    kFixExt4,
    kExt8,
    kExt16,
    kExt32,
};
inline constexpr HeaderForm kAllHeaderForms[] = {HeaderForm::kFixExt4, HeaderForm::kExt8, HeaderForm::kExt16,
                                                 HeaderForm::kExt32};

inline const char* ToString(HeaderForm form)
{
    switch (form)
    {
    case HeaderForm::kFixExt4: return "fixext 4";
    case HeaderForm::kExt8: return "ext 8";
    case HeaderForm::kExt16: return "ext 16";
    case HeaderForm::kExt32: return "ext 32";
    }
    return "?";
}

// The bytes with the object header at their start (a fixext 4) written in the form.
inline Bytes WithHeaderForm(const Bytes& bytes, HeaderForm form)
{
    if (bytes.size() < 6 || bytes[0] != 0xd6)
    {
        throw std::invalid_argument("no fixext 4 header at the start");
    }
    Bytes head;
    switch (form)
    {
    case HeaderForm::kFixExt4: return bytes;
    case HeaderForm::kExt8: head = {0xc7, 0x04}; break;
    case HeaderForm::kExt16: head = {0xc8, 0x00, 0x04}; break;
    case HeaderForm::kExt32: head = {0xc9, 0x00, 0x00, 0x00, 0x04}; break;
    }
    head.insert(head.end(), bytes.begin() + 1, bytes.end());
    return head;
}

} // namespace nolva::test
