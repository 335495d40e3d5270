/*
 * Drives the program's Write Data and Read Data buttons against the simulator, then reads back the
 * write log the simulator kept and the VALUE column of the grids. The count forgotten_ is shared
 * state: WriteLogLines, Writes and ForgetWrites all see only the log lines after the last
 * ForgetWrites, so a test can check one command at a time.
 */
#include "tests/calivo/writing/WriteEndToEndFixture.h"

#include <algorithm>
#include <sstream>

#include "calivo/Unit1.h"

void WriteEndToEndTest::StartWith(std::vector<std::string> simOptions, int lastAddress)
{
    StartWithSimulator(simOptions, lastAddress);
    Form1->Show();
    // Clearing after Show keeps the boxes shown at start-up out of the next command's list.
    Dialogs->Boxes.clear();
}

void WriteEndToEndTest::WriteData()
{
    Dialogs->Boxes.clear();
    Form1->WriteReg->Click();
}

void WriteEndToEndTest::ReadData()
{
    Dialogs->Boxes.clear();
    Form1->ReadRegister->Click();
}

std::vector<std::string> WriteEndToEndTest::WriteLogLines() const
{
    const std::vector<std::string> lines = Sim->WriteLogLines();
    // When no line is new, this returns empty instead of advancing begin() past end().
    if (forgotten_ >= lines.size())
        return {};
    return std::vector<std::string>(lines.begin() + static_cast<long>(forgotten_), lines.end());
}

std::vector<std::string> WriteEndToEndTest::Writes() const
{
    std::vector<std::string> writes;
    for (const std::string& line : WriteLogLines()) {
        // slave=1 start=8 words=0001,0002 result=applied
        std::istringstream fields(line);
        std::string slave, start, words, result;
        fields >> slave >> start >> words >> result;
        // The word count is the commas plus one, with no words counting as zero, so "0001,0002"
        // gives 2.
        const std::size_t count = words.empty() ? 0 : 1 + static_cast<std::size_t>(std::count(words.begin(), words.end(), ','));
        // substr(6) drops "start=" and substr(7) drops "result=", so "start=8 words=0001
        // result=applied" becomes "8+1 applied".
        writes.push_back(start.substr(6) + "+" + std::to_string(count) + " " + result.substr(7));
    }
    return writes;
}

void WriteEndToEndTest::ForgetWrites()
{
    // This adds to the earlier count, so repeated calls keep skipping every line seen so far.
    forgotten_ += WriteLogLines().size();
}

std::vector<std::string> WriteEndToEndTest::Values(int firstGrid, int lastGrid) const
{
    std::vector<std::string> values;
    // Each grid adds 27 rows in order, so grid g row r lands at index (g - firstGrid) * 27 + r -
    // 1.
    for (int g = firstGrid; g <= lastGrid; ++g)
        for (int r = 1; r <= 27; ++r)
            values.push_back(Form1->Grid(g)->Cells[2][r]);
    return values;
}

void WriteEndToEndTest::SetValue(int grid, int row, const std::string& text)
{
    Form1->Grid(grid)->Cells[2][row] = text;
}

std::string WriteEndToEndTest::Value(int grid, int row) const
{
    return Form1->Grid(grid)->Cells[2][row];
}
