/*
 * Builds the refusals that name a parameter and reads page cells as numbers for the family
 * validators. RealAt and WholeAt throw CellRefused with the record index instead of returning a
 * flag. A check can then convert cells inline and turn the first failure into its single refusal
 * in one outer catch.
 */
#include "calivo/editing/rules/ValidationSupport.h"

#include "calivo/common/NumberText.h"

#include <iterator>

Refusal NotValidRefusal(std::string_view name)
{
    return {"The input value or Parameter: " + std::string(name) + " is NOT VALID !! " +
                " Please input A VALID value !!",
            std::string(NotValidCaption)};
}

namespace validation_detail {

std::string RecordName(int record)
{
    // A record index outside ParameterTable gives an empty name, so a refusal can still be built
    // from it.
    if (record < 0 || static_cast<std::size_t>(record) >= std::size(ParameterTable))
        return {};
    return ParameterTable[static_cast<std::size_t>(record)].NameString();
}

Refusal NotValidRecord(int record)
{
    return NotValidRefusal(RecordName(record));
}

Refusal NotValidOption(std::string_view name)
{
    return {"The input value or Parameter: " + std::string(name) + " is NOT VALID !! " +
                " Please input an VALID value !!",
            std::string(NotValidCaption)};
}

double RealAt(const GridAccess& page, int grid, int row, int record)
{
    double value = 0.0;
    // The value is returned only when the whole text converts; a partial number is refused.
    if (!TryStrToFloat(page.Value(grid, row), value))
        throw CellRefused{record};
    return value;
}

int WholeAt(const GridAccess& page, int grid, int row, int record)
{
    int value = 0;
    if (!TryStrToInt(page.Value(grid, row), value))
        throw CellRefused{record};
    return value;
}

bool IsNumber(const std::string& text)
{
    double value = 0.0;
    return TryStrToFloat(text, value);
}

double Rescaled(double bound, int decimals)
{
    std::string text;
    RescaleDecimalText(FloatToStr(bound), decimals, text);
    double value = 0.0;
    // A bound is a finite number and decimals 0 to 3 always give a text; should either ever fail,
    // the bound stays as it was rather than becoming a value nobody chose.
    if (!TryStrToFloat(text, value))
        return bound;
    return value;
}

}  // namespace validation_detail
