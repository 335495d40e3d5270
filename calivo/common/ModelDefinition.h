#pragma once

// Readable model definitions (calivo/data/models/<Model>.def): the source of every default
// parameter file and of the simulator's initial register values.
//
// Format, one statement per line; '#' starts a comment that runs to the end of the line:
//
//   model <Name>                  the model (must equal the file name without ".def")
//   family <A|B|C|D|E|F>          decides the register-value rule below and the numbering check
//   code <n>                      a representative model code of the model
//   include <file>                reads another file (a family base, "*.inc") at this point;
//                                 the path is relative to the including file
//   range <alias> <low> <high>    names a register range for the range column
//   <rec> <reg> <name> <value> <range> <min> <max> <access> [raw=<n>]
//                                 one record: record index (0-159), register number (AddrText,
//                                 0-999), mnemonic (at most 8 characters), default value,
//                                 register range (an alias or <low>:<high>), validation limits,
//                                 access (R or RW) and optionally the register's default raw word
//   reserved <rec>[-<rec>] <range> <access>
//                                 records named "RESERVED" for register rec - 1, value 0, limits
//                                 equal to the range
//
// A record defined again by a later line replaces the earlier definition (so a model file can
// include its family base and override what differs); defining a record twice in one file is an
// error. In every family but D, record i must carry register i - 1.
//
// The default raw register word of a record (what a controller holds for the default value) is
// `raw=` where given, else derived from the value as the family's decoders read it back:
//   - families A, B and D: the full-range code of the value over the record's range; a range
//     whose low end is a selector (1, 2, 4, 5, 6, 7) uses the ScaleTable pair whose decimal
//     index is the number of decimals written in the value ("100.0" -> index 1);
//   - families C, E and F: the value times 10 to the number of decimals written in the value,
//     minus the range's low end when that is whole (so -19999 adds 19999), a negative result as
//     its 16-bit two's complement.
// So "25.0" and "25" are different defaults: the decimals written are the decimals the
// controller stores.

#include "calivo/common/ParameterRecord.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A definition that cannot be read; what() names the file and line.
class ModelDefinitionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ModelDefinition {
    std::string Model;
    char Family = '?';
    int ModelCode = 0;
    ParameterImage Records{};                                           // the default parameter file
    std::array<bool, ParameterRecordCount> Defined{};                   // records a line defines
    std::array<std::optional<std::uint16_t>, ParameterRecordCount> RawDefaults{};  // per record
};

// Reads one definition file (and what it includes). Throws ModelDefinitionError.
ModelDefinition LoadModelDefinition(const std::filesystem::path& file);

// Reads "<directory>/<model>.def" and checks that it defines `model`.
ModelDefinition LoadModelDefinition(std::string_view model, const std::filesystem::path& directory);

// A controller register with its default raw word, from a defined record.
struct RegisterDefault {
    int Register;
    std::uint16_t Raw;
    int Record;
};

// The registers of a definition in ascending register order (each once: where two records name
// the same register, the lower record wins).
std::vector<RegisterDefault> RegisterDefaults(const ModelDefinition& definition);
