/*
 * Parses model definition files into a ModelDefinition and derives each record's default raw
 * register word. LoadModelDefinition drives a Parser in two passes. First, ParseFile reads lines,
 * follows includes recursively and lets ParseLine fill records, range aliases and the model
 * header. Then Finish checks the required statements and the register numbering and fills
 * RawDefaults through DeriveRaw. Every error goes through Fail, which throws ModelDefinitionError,
 * so a definition is returned only when the whole file set parsed. RegisterDefaults turns a loaded
 * definition into a register-ordered list of raw words.
 */
#include "calivo/common/ModelDefinition.h"

#include "calivo/common/FormatTables.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

// Bounds the number of files open at once along one include chain, counting the top file.
constexpr int MaxIncludeDepth = 8;

struct RangePair {
    double Low;
    double High;
};

// What the parser keeps per record beyond the record itself.
struct RecordSource {
    // The value exactly as written, kept because its decimals decide the raw word in DeriveRaw.
    std::string ValueText;
    // The raw= field, which becomes the raw default without any derivation.
    std::optional<long long> ExplicitRaw;
    std::string File;  // canonical path of the file whose line defined the record
    int Line = 0;
};

// Holds state across every file of one load. Sources runs parallel to Definition.Records, and
// IncludeStack holds the canonical paths of the files currently being read.
struct Parser {
    ModelDefinition Definition;
    bool HaveModel = false;
    bool HaveFamily = false;
    bool HaveCode = false;
    // Range aliases by name. A later range line with the same alias replaces the pair, and only
    // lines read after it see the new pair.
    std::map<std::string, RangePair, std::less<>> Ranges;
    std::array<RecordSource, ParameterRecordCount> Sources;
    std::vector<std::string> IncludeStack;

    void ParseFile(const std::filesystem::path& file);
    void ParseLine(const std::filesystem::path& file, int line, const std::vector<std::string>& tokens);
    void Finish(const std::filesystem::path& topFile);
};

[[noreturn]] void Fail(const std::filesystem::path& file, int line, const std::string& message)
{
    std::ostringstream text;
    text << file.string();
    if (line > 0)
        text << ':' << line;
    text << ": " << message;
    throw ModelDefinitionError(text.str());
}

// Splits on spaces, tabs and line ends. A '#' ends the line even inside a token, so "12#x" yields
// the token "12".
std::vector<std::string> Tokenize(const std::string& line)
{
    std::vector<std::string> tokens;
    std::string current;
    for (char c : line) {
        if (c == '#')
            break;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!current.empty())
                tokens.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before reuse.
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty())
        tokens.push_back(std::move(current));
    return tokens;
}

// Succeeds only when the whole text is one integer in range; empty text, a leading '+', spaces or
// trailing characters all fail.
bool ParseLong(std::string_view text, long long& out)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && end == last;
}

// Decimal numbers only (no exponent, no hexadecimal), independent of the C locale.
bool ParseDecimal(std::string_view text, double& out)
{
    // The character filter rejects inf and nan, which std::from_chars accepts in any format.
    if (text.empty() || text.find_first_not_of("+-.0123456789") != std::string_view::npos)
        return false;
    // std::from_chars takes a leading '-' but not '+', so the plus sign is dropped first.
    if (text.front() == '+')
        text.remove_prefix(1);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, out, std::chars_format::fixed);
    return ec == std::errc() && end == last;
}

int DecimalsWritten(std::string_view text)
{
    const std::size_t point = text.find('.');
    return point == std::string_view::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

// The value text as a whole number of its last written decimal place ("-12.50" -> -1250).
bool ScaledInteger(std::string_view text, long long& out)
{
    std::string digits;
    for (char c : text)
        if (c != '.' && c != '+')
            digits.push_back(c);
    return ParseLong(digits, out);
}

// Ties go away from zero: 2.5 gives 3 and -2.5 gives -3.
double RoundHalfAwayFromZero(double x) { return x > 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5); }

void Parser::ParseFile(const std::filesystem::path& file)
{
    std::error_code ec;
    // The canonical form is the include-loop key, so two spellings of one file are recognised as
    // the same file. When the canonical form cannot be built, the path is used as given.
    std::filesystem::path canonical = std::filesystem::weakly_canonical(file, ec);
    if (ec)
        canonical = file;
    const std::string key = canonical.string();
    // Checked before opening, and only against the current chain. Because the stack is popped on
    // return, one file included twice side by side is accepted.
    if (std::find(IncludeStack.begin(), IncludeStack.end(), key) != IncludeStack.end())
        Fail(file, 0, "included from itself");
    if (static_cast<int>(IncludeStack.size()) >= MaxIncludeDepth)
        Fail(file, 0, "includes nested too deeply");

    std::ifstream in(file);
    if (!in)
        Fail(file, 0, "cannot open the definition file");
    IncludeStack.push_back(key);
    std::string text;
    int lineNumber = 0;
    while (std::getline(in, text)) {
        ++lineNumber;
        const std::vector<std::string> tokens = Tokenize(text);
        // Blank and comment-only lines produce no tokens and are skipped, but they still count
        // toward line numbers.
        if (!tokens.empty())
            ParseLine(canonical, lineNumber, tokens);
    }
    IncludeStack.pop_back();
}

void Parser::ParseLine(const std::filesystem::path& file, int line, const std::vector<std::string>& tokens)
{
    const std::string& keyword = tokens[0];
    auto expectCount = [&](std::size_t minimum, std::size_t maximum) {
        if (tokens.size() < minimum || tokens.size() > maximum)
            Fail(file, line, "wrong number of fields for '" + keyword + "'");
    };
    auto parseDecimal = [&](const std::string& token, const char* what) {
        double value = 0;
        if (!ParseDecimal(token, value))
            Fail(file, line, std::string("not a number for ") + what + ": '" + token + "'");
        return value;
    };
    auto parseRange = [&](const std::string& token) {
        // An alias is tried first, so an alias name containing ':' still resolves as the alias.
        // Otherwise the token must have the form <low>:<high>, e.g. "0:100".
        auto alias = Ranges.find(token);
        if (alias != Ranges.end())
            return alias->second;
        const std::size_t colon = token.find(':');
        if (colon == std::string::npos)
            Fail(file, line, "unknown range '" + token + "' (an alias or <low>:<high>)");
        return RangePair{parseDecimal(token.substr(0, colon), "the range low end"),
                         parseDecimal(token.substr(colon + 1), "the range high end")};
    };
    auto parseAccess = [&](const std::string& token) {
        if (token != "R" && token != "RW")
            Fail(file, line, "access must be R or RW, not '" + token + "'");
        return token;
    };
    auto parseRecordIndex = [&](const std::string& token) {
        long long index = -1;
        if (!ParseLong(token, index) || index < 0 || index >= static_cast<long long>(ParameterRecordCount))
            Fail(file, line, "record index must be 0 to 159, not '" + token + "'");
        return static_cast<int>(index);
    };
    auto define = [&](int index, int reg, const std::string& name, const std::string& valueText, RangePair range,
                      double minValue, double maxValue, const std::string& access,
                      std::optional<long long> raw) {
        RecordSource& source = Sources[static_cast<std::size_t>(index)];
        // Only a second definition from the same file fails. A definition from another file, e.g.
        // a model file after its included base, overwrites the record and its source.
        if (Definition.Defined[static_cast<std::size_t>(index)] && source.File == file.string())
            Fail(file, line, "record " + std::to_string(index) + " is already defined on line " +
                                 std::to_string(source.Line));
        ParameterRecord record{};
        record.SetAddrText(std::to_string(reg));
        record.SetNameText(name);
        record.Value = parseDecimal(valueText, "the value");
        record.RangeLow = range.Low;
        record.RangeHigh = range.High;
        record.MinValue = minValue;
        record.MaxValue = maxValue;
        record.SetAccess(access);
        Definition.Records[static_cast<std::size_t>(index)] = record;
        Definition.Defined[static_cast<std::size_t>(index)] = true;
        // Kept for Finish, which derives the raw word from this text rather than from the parsed
        // double.
        source = RecordSource{valueText, raw, file.string(), line};
    };

    if (keyword == "model") {
        expectCount(2, 2);
        Definition.Model = tokens[1];
        HaveModel = true;
    } else if (keyword == "family") {
        expectCount(2, 2);
        if (tokens[1].size() != 1 || tokens[1][0] < 'A' || tokens[1][0] > 'F')
            Fail(file, line, "family must be one of A to F");
        // A repeated family line must name the same letter, whereas repeated model and code lines
        // simply take the last value given.
        if (HaveFamily && Definition.Family != tokens[1][0])
            Fail(file, line, "family given twice with different letters");
        Definition.Family = tokens[1][0];
        HaveFamily = true;
    } else if (keyword == "code") {
        expectCount(2, 2);
        long long code = 0;
        if (!ParseLong(tokens[1], code) || code < 0 || code > 65535)
            Fail(file, line, "model code must be 0 to 65535");
        Definition.ModelCode = static_cast<int>(code);
        HaveCode = true;
    } else if (keyword == "include") {
        expectCount(2, 2);
        // Resolved against the including file's directory. The included statements act as if
        // written at this point, so later lines override them.
        ParseFile(file.parent_path() / tokens[1]);
    } else if (keyword == "range") {
        expectCount(4, 4);
        Ranges[tokens[1]] = RangePair{parseDecimal(tokens[2], "the range low end"),
                                      parseDecimal(tokens[3], "the range high end")};
    } else if (keyword == "reserved") {
        expectCount(4, 4);
        const std::string& span = tokens[1];
        const std::size_t dash = span.find('-');
        const int first = parseRecordIndex(span.substr(0, dash));
        const int last = dash == std::string::npos ? first : parseRecordIndex(span.substr(dash + 1));
        // Record 0 is excluded because a reserved record r carries register r - 1; e.g. "reserved
        // 5-9" makes records 5 to 9 on registers 4 to 8.
        if (first < 1 || last < first)
            Fail(file, line, "reserved records must be a rising span from 1 on");
        const RangePair range = parseRange(tokens[2]);
        const std::string access = parseAccess(tokens[3]);
        for (int index = first; index <= last; ++index)
            define(index, index - 1, std::string(ReservedName), "0", range, range.Low, range.High, access,
                   std::nullopt);
    } else if (!keyword.empty() && keyword[0] >= '0' && keyword[0] <= '9') {
        expectCount(8, 9);
        const int index = parseRecordIndex(tokens[0]);
        long long reg = -1;
        if (!ParseLong(tokens[1], reg) || reg < 0 || reg > 999)
            Fail(file, line, "register must be 0 to 999, not '" + tokens[1] + "'");
        const std::string& name = tokens[2];
        if (name.size() > 8)
            Fail(file, line, "mnemonic '" + name + "' is longer than 8 characters");
        const RangePair range = parseRange(tokens[4]);
        const double minValue = parseDecimal(tokens[5], "the minimum");
        const double maxValue = parseDecimal(tokens[6], "the maximum");
        const std::string access = parseAccess(tokens[7]);
        std::optional<long long> raw;
        if (tokens.size() == 9) {
            long long value = -1;
            // rfind from position 0 tests for the "raw=" prefix; the remainder must be a whole
            // number from 0 to 65535.
            if (tokens[8].rfind("raw=", 0) != 0 || !ParseLong(std::string_view(tokens[8]).substr(4), value) ||
                value < 0 || value > 65535)
                Fail(file, line, "the optional last field must be raw=<0..65535>");
            raw = value;
        }
        if (DecimalsWritten(tokens[3]) > 3)
            Fail(file, line, "a value has at most three decimals");
        define(index, static_cast<int>(reg), name, tokens[3], range, minValue, maxValue, access, raw);
    } else {
        Fail(file, line, "unknown statement '" + keyword + "'");
    }
}

// Returns the raw= field unchanged when one is given. Otherwise it returns the word the family's
// decoders would read back as the written value. Every failure throws, so the result is never
// empty.
std::optional<std::uint16_t> DeriveRaw(char family, const ParameterRecord& record, const RecordSource& source)
{
    const std::filesystem::path file = source.File;
    if (source.ExplicitRaw)
        return static_cast<std::uint16_t>(*source.ExplicitRaw);
    const int decimals = DecimalsWritten(source.ValueText);
    long long raw = 0;
    // Full-range families: the value maps linearly from [low, high] onto 0 to 65535.
    if (family == 'A' || family == 'B' || family == 'D') {
        double low = record.RangeLow;
        double high = record.RangeHigh;
        const int selector = static_cast<int>(std::trunc(record.RangeLow));
        // Any RangeLow that truncates to a selector picks a ScaleTable pair, and RangeHigh is then
        // ignored. For example, "100.0" on selector 1 uses the one-decimal pair -1999.9 to 4553.6,
        // so raw = 65535 / 6553.5 * 2099.9 = 20999.
        if (IsScaleSelector(selector)) {
            const ScalePair* pair = FindScalePair(selector, decimals);
            if (pair == nullptr)
                Fail(file, source.Line, "no scaling pair for selector " + std::to_string(selector) + " at " +
                                            std::to_string(decimals) + " decimals");
            low = pair->ScaleLow;
            high = pair->ScaleHigh;
        }
        if (high == low)
            Fail(file, source.Line, "empty register range");
        // E.g. range 0:100 and value 50: 655.35 * 50 = 32767.5, which rounds to 32768.
        raw = static_cast<long long>(RoundHalfAwayFromZero((65535.0 / (high - low)) * (record.Value - low)));
    } else {
        // Other families store the value as an integer of its written decimal place, offset by the
        // range low end. For example, "-12.50" with low end -19999 gives -1250 + 19999 = 18749.
        long long scaled = 0;
        if (!ScaledInteger(source.ValueText, scaled))
            Fail(file, source.Line, "value does not scale to a whole register word");
        if (record.RangeLow != std::trunc(record.RangeLow))
            Fail(file, source.Line, "the range low end must be a whole number in this family");
        raw = scaled - static_cast<long long>(record.RangeLow);
        // Results from -32768 to -1 become their 16-bit two's complement, e.g. -5 gives 65531.
        // Anything lower stays negative and fails the check below.
        if (raw < 0 && raw >= -32768)
            raw += 65536;
    }
    // Applies to both branches, so a value above 65535 or a result below -32768 is reported
    // together with its raw number.
    if (raw < 0 || raw > 65535)
        Fail(file, source.Line, "default value '" + source.ValueText + "' lies outside its register (raw " +
                                    std::to_string(raw) + ")");
    return static_cast<std::uint16_t>(raw);
}

// Runs after every file is read, so its checks see the final, overridden records. Record 0 is
// skipped and never gets a raw default.
void Parser::Finish(const std::filesystem::path& topFile)
{
    if (!HaveModel)
        Fail(topFile, 0, "no 'model' statement");
    if (!HaveFamily)
        Fail(topFile, 0, "no 'family' statement");
    if (!HaveCode)
        Fail(topFile, 0, "no 'code' statement");
    for (std::size_t index = 1; index < ParameterRecordCount; ++index) {
        if (!Definition.Defined[index])
            continue;
        const ParameterRecord& record = Definition.Records[index];
        // Every family but D ties record i to register i - 1, e.g. record 35 must carry "34". The
        // comparison is textual, so "034" fails. The error points at the defining line, possibly
        // in an included file.
        if (Definition.Family != 'D' && record.AddrString() != std::to_string(index - 1))
            Fail(Sources[index].File, Sources[index].Line,
                 "record " + std::to_string(index) + " must carry register " + std::to_string(index - 1) +
                     " in family " + Definition.Family);
        Definition.RawDefaults[index] = DeriveRaw(Definition.Family, record, Sources[index]);
    }
}

}  // namespace

ModelDefinition LoadModelDefinition(const std::filesystem::path& file)
{
    Parser parser;
    parser.ParseFile(file);
    parser.Finish(file);
    return parser.Definition;
}

ModelDefinition LoadModelDefinition(std::string_view model, const std::filesystem::path& directory)
{
    // The model statement can come from an included file; the last one read is the one compared.
    const std::filesystem::path file = directory / (std::string(model) + ".def");
    ModelDefinition definition = LoadModelDefinition(file);
    if (definition.Model != model)
        Fail(file, 0, "defines model '" + definition.Model + "', expected '" + std::string(model) + "'");
    return definition;
}

// Walks the records in ascending index order, so the seen set keeps the lowest record for each
// register. The registers are then unique, so the unstable std::sort still gives one fixed order.
std::vector<RegisterDefault> RegisterDefaults(const ModelDefinition& definition)
{
    std::vector<RegisterDefault> registers;
    std::set<int> seen;
    for (std::size_t index = 1; index < ParameterRecordCount; ++index) {
        if (!definition.Defined[index] || !definition.RawDefaults[index])
            continue;
        long long reg = -1;
        // Records whose address text is not an integer are skipped, and so are repeated registers.
        if (!ParseLong(definition.Records[index].AddrString(), reg) || !seen.insert(static_cast<int>(reg)).second)
            continue;
        registers.push_back({static_cast<int>(reg), *definition.RawDefaults[index], static_cast<int>(index)});
    }
    std::sort(registers.begin(), registers.end(),
              [](const RegisterDefault& a, const RegisterDefault& b) { return a.Register < b.Register; });
    return registers;
}
