#pragma once
// The automation variant as the register server interface uses it: either empty or a
// one-dimensional array of unsigned bytes with lower bound 0 and an upper bound.
#include <cstdint>
#include <stdexcept>
#include <vector>

class Variant {
public:
    Variant() = default;

    // An array with bounds 0 to highBound (highBound + 1 elements, all zero).
    static Variant ByteArray(int highBound);
    // An array holding exactly these bytes (upper bound = size - 1); an empty vector gives
    // an empty variant, since an array always has at least one element.
    static Variant FromBytes(const std::vector<uint8_t>& bytes);

    bool IsArray() const { return isArray_; }
    bool IsEmpty() const { return !isArray_; }
    // Upper bound of the array's one dimension; throws when the variant holds no array,
    // as the automation call does.
    int HighBound() const;
    uint8_t Get(int index) const;
    void Put(int index, uint8_t value);
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    void Clear();

    bool operator==(const Variant& other) const = default;

private:
    bool isArray_ = false;
    std::vector<uint8_t> bytes_;
};

class EVariantError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Free-function spellings used by code ported from the automation API.
Variant VarArrayCreateBytes(int low, int high);
bool VarIsArray(const Variant& v);
int VarArrayHighBound(const Variant& v, int dim = 1);
