// The grid events of validation: a cell selection validates the page again after a refused
// write, and the timer blinks the ADDR cells of the flagged rows.
#include <functional>
#include <memory>
#include <optional>

#include "platform/win/WinApi.h"
#include "tests/calivo/editing/ValidationFixture.h"

namespace {

// A clock whose first wait runs `onWait`, so a test can look at the window while a blink tick
// waits between its two halves.
class BlinkClock {
public:
    explicit BlinkClock(std::function<void()> onWait)
    {
        SetTickClock({[this] { return now_; }, [this, onWait](DWORD ms) {
                          if (!seen_) {
                              seen_ = true;
                              onWait();
                          }
                          now_ += ms;
                      }});
    }
    ~BlinkClock() { ResetTickClock(); }

private:
    DWORD now_ = 5000;
    bool seen_ = false;
};

class GridEvents : public ValidationTest {
protected:
    // One timer tick; `onWait` sees the window during its wait.
    void Tick(std::function<void()> onWait = [] {})
    {
        Clock.reset();
        {
            BlinkClock clock(std::move(onWait));
            Form1->Timer1Timer(Form1->Timer1);
        }
        Clock = std::make_unique<FakeClock>();
    }

    // Selects cell (2, row) of grid n through its OnSelectCell event, as a click would.
    bool Select(int n, int row)
    {
        bool canSelect = true;
        TStringGrid* grid = Form1->Grid(n);
        grid->OnSelectCell(grid, 2, row, canSelect);
        return canSelect;
    }
};

TEST_F(GridEvents, SelectionRevalidatesWhileAWriteWasRefused)
{
    struct Case {
        FamilyModel Model;
        CellEdit Bad;  // a value out of range
        int Grid;      // the grid selected
        bool Validates;
    } cases[] = {
        {Kilvar, {1, 15, "600"}, 1, true},  {Kilvar, {1, 15, "600"}, 2, true},
        {Nepric, {4, 15, "600"}, 4, false}, {Nepric, {4, 15, "600"}, 5, true},
        {Morvik, {7, 8, "101"}, 7, true},   {Morvik, {7, 8, "101"}, 8, true},
        {Morvik, {7, 8, "101"}, 9, true},   {Dassen, {13, 15, "201"}, 13, true},
        {Dassen, {13, 15, "201"}, 14, true}, {Pardox, {13, 15, "201"}, 14, true},
    };
    for (const Case& c : cases) {
        Arrange(c.Model, {c.Bad});
        for (int revalidate : {0, 1}) {
            ClearRangeFlags();
            Form1->Timer1->Enabled = false;
            RevalidateOnSelect = revalidate;
            EXPECT_TRUE(Select(c.Grid, 3));
            const bool validated = !FlaggedOf(c.Model.Family).empty();
            EXPECT_EQ(validated, revalidate == 1 && c.Validates) << c.Model.Model << " grid " << c.Grid;
            EXPECT_EQ(bool(Form1->Timer1->Enabled), validated);
        }
    }
}

TEST_F(GridEvents, SelectionKeepsRevalidatingUntilThePagePasses)
{
    Arrange(Kilvar, {{1, 3, "abc"}});
    RevalidateOnSelect = 1;
    Dialogs->Boxes.clear();
    EXPECT_TRUE(Select(1, 4));
    EXPECT_TRUE(Select(2, 4));
    EXPECT_EQ(Dialogs->Boxes.size(), 2u);
    EXPECT_EQ(RevalidateOnSelect, 1);
    Form1->StringGrid1->Cells[2][3] = "10";
    EXPECT_TRUE(Select(1, 4));
    EXPECT_EQ(RevalidateOnSelect, 0);
    EXPECT_TRUE(Select(1, 3));
    EXPECT_EQ(Dialogs->Boxes.size(), 2u);
}

TEST_F(GridEvents, TimerBlinksTheFlaggedRowsOfTheModelsFamily)
{
    Arrange(WithCode(Kilvar, 1200), {{1, 3, "99999"}, {1, 20, "101"}});
    ASSERT_FALSE(ValidateGrids1And2());
    ASSERT_EQ(FlaggedOf(PageFamily::A), (std::vector<int>{3, 20}));

    std::string duringRow3, duringRow4, duringRow20;
    std::optional<bool> labelDuring;
    Tick([&] {
        duringRow3 = std::string(Form1->StringGrid1->Cells[0][3]);
        duringRow4 = std::string(Form1->StringGrid1->Cells[0][4]);
        duringRow20 = std::string(Form1->StringGrid1->Cells[0][20]);
        labelDuring = bool(Form1->OutOfRangeLabel->Visible);
    });
    EXPECT_EQ(duringRow3, " ");
    EXPECT_EQ(duringRow20, " ");
    EXPECT_EQ(duringRow4, "3");
    EXPECT_EQ(labelDuring, false);
    // After the wait: every ADDR cell from its record, the notice shown.
    EXPECT_EQ(std::string(Form1->StringGrid1->Cells[0][3]), ParameterTable[3].AddrString());
    EXPECT_EQ(std::string(Form1->StringGrid1->Cells[0][20]), ParameterTable[20].AddrString());
    EXPECT_EQ(std::string(Form1->StringGrid2->Cells[0][25]), ParameterTable[52].AddrString());
    EXPECT_TRUE(Form1->OutOfRangeLabel->Visible);
    EXPECT_EQ(std::string(Form1->OutOfRangeLabel->Caption), "Input values out of range !!");

    // Once no row is out of range the tick ends with the notice hidden.
    OutOfRangeActive = 0;
    Tick();
    EXPECT_FALSE(Form1->OutOfRangeLabel->Visible);
}

// A validation that passes while a tick waits stops the blink at once; the tick still finishes:
// it restores every ADDR cell and ends with the notice hidden.
TEST_F(GridEvents, APassingValidationDuringATickEndsTheBlinkCleanly)
{
    Arrange(WithCode(Kilvar, 1200), {{1, 3, "99999"}});
    ASSERT_FALSE(ValidateGrids1And2());
    ASSERT_TRUE(Form1->Timer1->Enabled);
    Tick([&] {
        EXPECT_EQ(std::string(Form1->StringGrid1->Cells[0][3]), " ");
        Form1->StringGrid1->Cells[2][3] = "10";
        EXPECT_TRUE(ValidateGrids1And2());
        EXPECT_FALSE(Form1->Timer1->Enabled);
        EXPECT_EQ(std::string(Form1->OutOfRangeLabel->Caption), " ");
    });
    EXPECT_EQ(std::string(Form1->StringGrid1->Cells[0][3]), ParameterTable[3].AddrString());
    EXPECT_FALSE(Form1->OutOfRangeLabel->Visible);
    EXPECT_FALSE(Form1->Timer1->Enabled);
}

TEST_F(GridEvents, TimerTouchesOnlyTheGridsOfTheCurrentModel)
{
    struct Case {
        int ModelCode;
        int Grid;   // grid whose row 2 is flagged in every family's array
        bool Blinks;
    } cases[] = {
        {1200, 1, true},  {1200, 4, false}, {3350, 4, true},  {3650, 13, true}, {3650, 4, false},
        {250, 14, true},  {550, 13, true},  {150, 7, true},   {350, 9, true},   {500, 8, true},
        {600, 1, false},  {600, 7, false},  {2300, 4, false}, {2300, 1, false},
    };
    for (const Case& c : cases) {
        for (int g : {1, 2, 4, 5, 7, 8, 9, 13, 14})
            for (int row = 1; row <= 27; ++row) Form1->Grid(g)->Cells[0][row] = "keep";
        ClearRangeFlags();
        RangeFlags.FamilyA[2] = RangeFlags.FamilyB[2] = RangeFlags.FamilyC[2] = RangeFlags.FamilyD[2] = 1;
        RangeFlags.FamilyC[56] = 1;  // grid 9 row 2
        RangeFlags.FamilyD[29] = 1;  // grid 14 row 2
        RangeFlags.FamilyC[29] = 1;  // grid 8 row 2
        OutOfRangeActive = 1;
        ModelCode = c.ModelCode;
        std::string during = "no wait";
        Tick([&] { during = std::string(Form1->Grid(c.Grid)->Cells[0][2]); });
        EXPECT_EQ(during == " ", c.Blinks) << c.ModelCode << " grid " << c.Grid;
        const std::string after = Form1->Grid(c.Grid)->Cells[0][2];
        EXPECT_EQ(after == "keep", !c.Blinks) << c.ModelCode << " grid " << c.Grid;
    }
}

}  // namespace
