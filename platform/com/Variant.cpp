/*
 * Variant's byte-array operations, with the free functions ported from the automation API
 * forwarding to them. Every access first checks that the variant holds an array and that the index
 * is in range, and throws EVariantError otherwise.
 */
#include "platform/com/Variant.h"

#include <string>

Variant Variant::ByteArray(int highBound)
{
    if (highBound < 0)
        throw EVariantError("byte array with negative upper bound");
    Variant v;
    v.isArray_ = true;
    // The upper bound is inclusive, so a bound of 3 gives four zero bytes. The cast comes before
    // the + 1, so a bound of INT_MAX does not overflow int.
    v.bytes_.assign(static_cast<size_t>(highBound) + 1, 0);
    return v;
}

Variant Variant::FromBytes(const std::vector<uint8_t>& bytes)
{
    Variant v;
    // A variant that holds no bytes is not an array, so HighBound on it throws rather than giving
    // -1.
    if (bytes.empty())
        return v;
    v.isArray_ = true;
    v.bytes_ = bytes;
    return v;
}

int Variant::HighBound() const
{
    if (!isArray_)
        throw EVariantError("Variant is not an array");
    return static_cast<int>(bytes_.size()) - 1;
}

uint8_t Variant::Get(int index) const
{
    if (!isArray_ || index < 0 || index >= static_cast<int>(bytes_.size()))
        throw EVariantError("Variant array index out of bounds: " + std::to_string(index));
    return bytes_[static_cast<size_t>(index)];
}

void Variant::Put(int index, uint8_t value)
{
    if (!isArray_ || index < 0 || index >= static_cast<int>(bytes_.size()))
        throw EVariantError("Variant array index out of bounds: " + std::to_string(index));
    bytes_[static_cast<size_t>(index)] = value;
}

void Variant::Clear()
{
    isArray_ = false;
    bytes_.clear();
}

Variant VarArrayCreateBytes(int low, int high)
{
    // Any lower bound other than 0 is refused, because Variant only ever stores bounds of 0 to
    // highBound.
    if (low != 0)
        throw EVariantError("only byte arrays with lower bound 0 are supported");
    return Variant::ByteArray(high);
}

bool VarIsArray(const Variant& v) { return v.IsArray(); }

int VarArrayHighBound(const Variant& v, int /*dim*/) { return v.HighBound(); }
