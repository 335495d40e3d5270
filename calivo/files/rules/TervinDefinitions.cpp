#include "calivo/files/rules/TervinDefinitions.h"

#include <string>

namespace {
constexpr TervinRange O = TervinRange::Offset;
constexpr TervinRange F = TervinRange::Full;
}  // namespace

const std::array<TervinDefinition, TervinDefinitionCount> TervinDefinitionTable = {{
    {"SP1", O, false},  // 1: register 0
    {"SP2", O, false},  // 2: register 1
    {"SP3", O, false},  // 3: register 2
    {"RESERVED", O, false},  // 4: register 3
    {"RESERVED", O, false},  // 5: register 4
    {"RESERVED", O, false},  // 6: register 5
    {"RESERVED", O, false},  // 7: register 6
    {"DTMR", O, false},  // 8: register 7
    {"INPT", F, false},  // 9: register 8
    {"UNIT", F, false},  // 10: register 9
    {"DP", F, false},  // 11: register 10
    {"INLO", O, false},  // 12: register 11
    {"INHI", O, false},  // 13: register 12
    {"SP1L", O, false},  // 14: register 13
    {"SP1H", O, false},  // 15: register 14
    {"FILT", F, false},  // 16: register 15
    {"RESERVED", F, false},  // 17: register 16
    {"PB", F, false},  // 18: register 17
    {"TI", F, false},  // 19: register 18
    {"TD", F, false},  // 20: register 19
    {"OUT1", F, false},  // 21: register 20
    {"O1TY", F, false},  // 22: register 21
    {"O1FT", O, false},  // 23: register 22
    {"O1HY", F, false},  // 24: register 23
    {"CYC1", F, false},  // 25: register 24
    {"OFST", F, false},  // 26: register 25
    {"RAMP", F, false},  // 27: register 26
    {"RR", F, false},  // 28: register 27
    {"OUT2", F, false},  // 29: register 28
    {"O2TY", F, false},  // 30: register 29
    {"O2FT", O, false},  // 31: register 30
    {"CYC2", F, false},  // 32: register 31
    {"CPB", F, false},  // 33: register 32
    {"DB", O, false},  // 34: register 33
    {"A1FN", F, false},  // 35: register 34
    {"A1MD", F, false},  // 36: register 35
    {"A1HY", F, false},  // 37: register 36
    {"A1FT", F, false},  // 38: register 37
    {"A1SP", O, false},  // 39: register 38
    {"A1DV", O, false},  // 40: register 39
    {"A2OT", F, false},  // 41: register 40
    {"A2FN", F, false},  // 42: register 41
    {"A2MD", F, false},  // 43: register 42
    {"A2HY", F, false},  // 44: register 43
    {"A2FT", F, false},  // 45: register 44
    {"A2SP", O, false},  // 46: register 45
    {"A2DV", O, false},  // 47: register 46
    {"RESERVED", F, false},  // 48: register 47
    {"RESERVED", F, false},  // 49: register 48
    {"RESERVED", F, false},  // 50: register 49
    {"RESERVED", F, false},  // 51: register 50
    {"RESERVED", F, false},  // 52: register 51
    {"RESERVED", O, false},  // 53: register 52
    {"RESERVED", O, false},  // 54: register 53
    {"RESERVED", F, false},  // 55: register 54
    {"RESERVED", F, false},  // 56: register 55
    {"RESERVED", F, false},  // 57: register 56
    {"RESERVED", F, false},  // 58: register 57
    {"RESERVED", F, false},  // 59: register 58
    {"RESERVED", O, false},  // 60: register 59
    {"RESERVED", O, false},  // 61: register 60
    {"BPL1", F, true},  // 62: register 61
    {"BPL2", F, true},  // 63: register 62
    {"CJCL", F, true},  // 64: register 63
    {"PV64", O, true},  // 65: register 64
    {"SV65", O, true},  // 66: register 65
    {"MV166", F, true},  // 67: register 66
    {"MV267", F, true},  // 68: register 67
    {"TIMER", O, true},  // 69: register 68
    {"EROR", F, true},  // 70: register 69
    {"MODE", F, true},  // 71: register 70
    {"PROG71", F, true},  // 72: register 71
    {"CMND", F, false},  // 73: register 72
    {"JOB1", F, false},  // 74: register 73
    {"JOB2", F, false},  // 75: register 74
    {"JOB3", F, false},  // 76: register 75
    {"CJCT", O, true},  // 77: register 76
    {"ADLO", O, false},  // 78: register 77
    {"ADHI", O, false},  // 79: register 78
    {"RTDL", O, false},  // 80: register 79
    {"RTDH", O, false},  // 81: register 80
    {"CJLO", O, false},  // 82: register 81
    {"CJHI", O, false},  // 83: register 82
    {"V1L", O, false},  // 84: register 83
    {"V1G", O, false},  // 85: register 84
    {"MA1L", O, false},  // 86: register 85
    {"MA1G", O, false},  // 87: register 86
    {"RESERVED", O, false},  // 88: register 87
    {"RESERVED", O, false},  // 89: register 88
    {"RESERVED", O, false},  // 90: register 89
    {"RESERVED", O, false},  // 91: register 90
    {"PL1L", F, false},  // 92: register 91
    {"PL1H", F, false},  // 93: register 92
    {"PL2L", F, false},  // 94: register 93
    {"PL2H", F, false},  // 95: register 94
    {"SEL1", F, false},  // 96: register 95
    {"SEL2", F, false},  // 97: register 96
    {"SEL3", F, false},  // 98: register 97
    {"SEL4", F, false},  // 99: register 98
    {"SEL5", F, false},  // 100: register 99
    {"SEL6", F, false},  // 101: register 100
    {"SEL7", F, false},  // 102: register 101
    {"SEL8", F, false},  // 103: register 102
    {"OFS1", F, false},  // 104: register 103
    {"OFS2", F, false},  // 105: register 104
    {"RESERVED", F, false},  // 106: register 105
    {"RETY", F, false},  // 107: register 106
    {"RELO", O, false},  // 108: register 107
    {"REHI", O, false},  // 109: register 108
    {"ADDR", F, false},  // 110: register 109
    {"BAUD", F, false},  // 111: register 110
    {"DATA", F, false},  // 112: register 111
    {"PARI", F, false},  // 113: register 112
    {"STOP", F, false},  // 114: register 113
    {"CT1R", F, true},  // 115: register 114
    {"RESERVED", F, true},  // 116: register 115
    {"HBEN", F, false},  // 117: register 116
    {"HBHY", F, false},  // 118: register 117
    {"HB1T", F, false},  // 119: register 118
    {"RESERVED", F, false},  // 120: register 119
    {"HSEN", F, false},  // 121: register 120
    {"HSHY", F, false},  // 122: register 121
    {"HS1T", F, false},  // 123: register 122
    {"RESERVED", F, false},  // 124: register 123
    {"RESERVED", F, false},  // 125: register 124
    {"RESERVED", O, false},  // 126: register 125
    {"RESERVED", O, false},  // 127: register 126
    {"FILE", F, false},  // 128: register 127
    {"PV", O, true},  // 129: register 128
    {"SV", O, true},  // 130: register 129
    {"MV1", F, true},  // 131: register 130
    {"MV2", F, true},  // 132: register 131
    {"PASS", F, false},  // 133: register 132
    {"CODE", F, false},  // 134: register 133
    {"OFTL", O, false},  // 135: register 134
    {"OFTH", O, false},  // 136: register 135
    {"CALO", O, false},  // 137: register 136
    {"CAHI", O, false},  // 138: register 137
    {"RESERVED", F, true},  // 139: register 138
    {"RESERVED", F, true},  // 140: register 139
    {"PROG", F, true},  // 141: register 140
    {"E1FN", F, false},  // 142: register 141
    {"RESERVED", F, false},  // 143: register 142
    {"RESERVED", F, false},  // 144: register 143
    {"RESERVED", F, false},  // 145: register 144
    {"RESERVED", F, false},  // 146: register 145
    {"RESERVED", F, false},  // 147: register 146
    {"A1DL", F, false},  // 148: register 147
    {"A2DL", F, false},  // 149: register 148
    {"RESERVED", F, false},  // 150: register 149
    {"RESERVED", F, false},  // 151: register 150
    {"SFT", F, false},  // 152: register 151
    {"SFL1", F, false},  // 153: register 152
    {"SFL2", F, false},  // 154: register 153
    {"SFTH", O, false},  // 155: register 154
    {"SFTR", F, true},  // 156: register 155
}};

double TervinRangeLow(TervinRange range) { return range == TervinRange::Offset ? -19999.0 : 0.0; }
double TervinRangeHigh(TervinRange range) { return range == TervinRange::Offset ? 45536.0 : 65536.0; }

void ApplyTervinDefinitions(ParameterImage& table)
{
    for (std::size_t k = 1; k <= TervinDefinitionCount; ++k) {
        const TervinDefinition& d = TervinDefinitionTable[k - 1];
        ParameterRecord& r = table[k];
        r.SetAddrText(std::to_string(k - 1));
        r.SetNameText(d.Name);
        r.RangeLow = TervinRangeLow(d.Range);
        r.RangeHigh = TervinRangeHigh(d.Range);
        r.SetAccess(d.ReadOnly ? "R" : "RW");
    }
}
