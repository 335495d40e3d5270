#pragma once
// Write Data against calivo-sim through the real register server on a pseudo-terminal pair, with
// the simulator's ordered log of the writes it received.
#include <string>
#include <vector>

#include "tests/support/ProgramFixture.h"

class WriteEndToEndTest : public ProgramFixture {
protected:
    // Starts the simulator with these options, shows the window (the scan
    // connects to the first address) and forgets the boxes the start showed.
    void StartWith(std::vector<std::string> simOptions, int lastAddress = 1);
    // Write Data as the tool button runs it, after forgetting earlier boxes.
    void WriteData();
    // Read Data, after forgetting earlier boxes.
    void ReadData();

    // The writes the simulator received since the start, "start+count result" each
    // ("8+1 applied", "0+3 refused-locked").
    std::vector<std::string> Writes() const;
    // The full write log lines ("slave=1 start=8 words=0001 result=applied").
    std::vector<std::string> WriteLogLines() const;
    // Forgets the writes so far (the next Writes() lists only later ones).
    void ForgetWrites();

    // The VALUE texts of grids first..last, rows 1 to 27.
    std::vector<std::string> Values(int firstGrid, int lastGrid) const;
    void SetValue(int grid, int row, const std::string& text);
    std::string Value(int grid, int row) const;

private:
    std::size_t forgotten_ = 0;
};
