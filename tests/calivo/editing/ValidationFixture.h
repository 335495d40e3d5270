#pragma once
// A whole program whose grids show a validator's page: each case loads the model's table, puts
// its default page with the case's edits into the grids, runs the validator and reports what the
// user and the rest of the program see (message boxes, flagged rows, Timer1).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calivo/Unit1.h"
#include "calivo/common/EditState.h"
#include "calivo/common/FormatState.h"
#include "calivo/common/ParameterRecord.h"
#include "calivo/editing/Validation.h"
#include "calivo/link/LinkState.h"
#include "tests/support/ProgramFixture.h"
#include "tests/calivo/editing/ValidationPages.h"

struct ValidationOutcome {
    bool Result = false;
    std::vector<std::string> Boxes;  // "Caption: Text"
    std::vector<int> Flagged;        // entries of the family's RangeFlags array set to 1
    bool Timer = false;              // Timer1 enabled afterwards
    bool Active = false;             // OutOfRangeActive afterwards
};

inline std::string NotValidBox(const std::string& name)
{
    return "Parameter Input Is Not Valid!!: The input value or Parameter: " + name +
           " is NOT VALID !!  Please input A VALID value !!";
}

inline std::string NotValidOptionBox(const std::string& name)
{
    return "Parameter Input Is Not Valid!!: The input value or Parameter: " + name +
           " is NOT VALID !!  Please input an VALID value !!";
}

template <std::size_t N>
std::vector<int> SetEntries(const std::array<std::uint8_t, N>& flags)
{
    std::vector<int> out;
    for (std::size_t i = 0; i < N; ++i)
        if (flags[i] == 1) out.push_back(static_cast<int>(i));
    return out;
}

inline std::vector<int> FlaggedOf(PageFamily family)
{
    switch (family) {
    case PageFamily::A: return SetEntries(RangeFlags.FamilyA);
    case PageFamily::B: return SetEntries(RangeFlags.FamilyB);
    case PageFamily::C: return SetEntries(RangeFlags.FamilyC);
    case PageFamily::D: return SetEntries(RangeFlags.FamilyD);
    }
    return {};
}

class ValidationTest : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        StartProgram();
    }

    // Loads the model's table afresh (the family C validator changes record 15) and shows its
    // default page with the edits.
    void Arrange(const FamilyModel& model, const std::vector<CellEdit>& edits)
    {
        ASSERT_TRUE(LoadFamilyTable(model)) << model.Model;
        if (Tweak) Tweak();
        MemoryPage page = DefaultPage(model.Family);
        Apply(page, edits);
        ShowPage(page, model.Family);
        ModelCode = model.ModelCode;
    }

    // Runs `validator` over what the grids show, with Timer1 as `timerBefore`.
    ValidationOutcome Validate(PageFamily family, bool (*validator)(), bool timerBefore = false)
    {
        Dialogs->Boxes.clear();
        Form1->Timer1->Enabled = timerBefore;
        RevalidateOnSelect = 1;
        ValidationOutcome out;
        out.Result = validator();
        out.Boxes = Dialogs->BoxSummaries();
        out.Flagged = FlaggedOf(family);
        out.Timer = Form1->Timer1->Enabled;
        out.Active = OutOfRangeActive == 1;
        return out;
    }

    ValidationOutcome Run(const FamilyModel& model, const std::vector<CellEdit>& edits, bool (*validator)(),
                          bool timerBefore = false)
    {
        Arrange(model, edits);
        return Validate(model.Family, validator, timerBefore);
    }

    // Changes to the loaded table before the page is made (to isolate one rule from the data).
    std::function<void()> Tweak;
};

// One row of a validator table.
struct PageCase {
    const char* What;
    std::vector<CellEdit> Edits;
    std::vector<std::string> Boxes;  // expected "Caption: Text" of the boxes shown
    bool Result;
    std::vector<int> Flagged;
    bool Timer;  // Timer1 afterwards (started off unless TimerBefore)
    bool TimerBefore = false;
};

inline void ExpectCase(const PageCase& c, const ValidationOutcome& out)
{
    EXPECT_EQ(out.Boxes, c.Boxes) << c.What;
    EXPECT_EQ(out.Result, c.Result) << c.What;
    EXPECT_EQ(out.Flagged, c.Flagged) << c.What;
    EXPECT_EQ(out.Timer, c.Timer) << c.What;
}
