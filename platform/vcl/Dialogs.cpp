#include "platform/vcl/Dialogs.h"

#include <set>
#include <vector>

bool TOpenDialog::Execute()
{
    FileDialogCall call;
    call.Save = save_;
    call.Title = Title;
    call.Filter = Filter;
    call.FilterIndex = FilterIndex;
    call.InitialDir = InitialDir;
    call.FileName = FileName;
    call.DefaultExt = DefaultExt;
    std::string chosen;
    if (!CurrentModalSeam().FileDialog(call, chosen)) return false;
    FileName = chosen;
    return true;
}

namespace {

// The patterns of a list split at any of `separators`, without repeats.
std::set<std::string> PatternSet(const std::string& list, const std::string& separators)
{
    std::set<std::string> set;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find_first_of(separators, start);
        if (end == std::string::npos) end = list.size();
        if (end > start) set.insert(list.substr(start, end - start));
        start = end + 1;
    }
    return set;
}

// The patterns a description names in parentheses at its very end ("Text (*.txt)"), read as Qt
// reads them: separated by blanks. None when the description does not end so.
std::set<std::string> PatternsNamedAtEnd(const std::string& description)
{
    const size_t end = description.find_last_not_of(' ');
    if (end == std::string::npos || description[end] != ')') return {};
    const size_t open = description.rfind('(', end);
    if (open == std::string::npos) return {};
    return PatternSet(description.substr(open + 1, end - open - 1), " ");
}

} // namespace

std::string VclFilterToQt(const std::string& filter)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= filter.size()) {
        size_t bar = filter.find('|', start);
        if (bar == std::string::npos) bar = filter.size();
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::string out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns = parts[i + 1];
        for (char& c : patterns)
            if (c == ';') c = ' ';
        // Qt reads the patterns from the last parentheses of an entry, so a description that
        // already ends with exactly its patterns is the whole entry; any other gets them added.
        std::string entry = parts[i];
        const std::set<std::string> named = PatternsNamedAtEnd(entry);
        if (named.empty() || named != PatternSet(parts[i + 1], ";")) entry += " (" + patterns + ")";
        if (!out.empty()) out += ";;";
        out += entry;
    }
    return out;
}
