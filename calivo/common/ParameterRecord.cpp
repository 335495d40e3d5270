#include "calivo/common/ParameterRecord.h"

#include <algorithm>

constinit ParameterImage ParameterTable{};
constinit std::int32_t RegisterCount = static_cast<std::int32_t>(ParameterRecordCount);

namespace {

template <std::size_t N>
std::string FieldText(const char (&field)[N])
{
    std::size_t length = 0;
    while (length < N && field[length] != '\0')
        ++length;
    return std::string(field, length);
}

// Copies at most N - 1 characters and a terminator, the way a bounded strcpy into the field
// would; the rest of the field is left alone.
template <std::size_t N>
void StoreTerminated(char (&field)[N], std::string_view text)
{
    const std::size_t length = std::min(text.size(), N - 1);
    std::copy_n(text.data(), length, field);
    field[length] = '\0';
}

}  // namespace

std::string ParameterRecord::AddrString() const { return FieldText(AddrText); }
std::string ParameterRecord::NameString() const { return FieldText(NameText); }
std::string ParameterRecord::AccessString() const { return FieldText(Access); }

void ParameterRecord::SetAddrText(std::string_view text) { StoreTerminated(AddrText, text); }
void ParameterRecord::SetNameText(std::string_view text) { StoreTerminated(NameText, text); }

void ParameterRecord::SetAccess(std::string_view text)
{
    const std::size_t length = std::min(text.size(), sizeof Access);
    std::copy_n(text.data(), length, Access);
    if (length < sizeof Access)
        Access[length] = '\0';
    else
        PaddingAfterAccess[0] = 0;  // the terminator of a full field, as the file format has it
}

void ResetParameterTable()
{
    ParameterTable = ParameterImage{};
    RegisterCount = static_cast<std::int32_t>(ParameterRecordCount);
}
