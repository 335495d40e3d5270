#include "platform/vcl/Dialogs.h"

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
        // Qt reads the patterns from the last parentheses of an entry.
        std::string entry = parts[i] + " (" + patterns + ")";
        if (!out.empty()) out += ";;";
        out += entry;
    }
    return out;
}
