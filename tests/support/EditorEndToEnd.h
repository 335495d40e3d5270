#pragma once
// The two editors end to end: shown for the controller at address 2 of calivo-sim (the tab
// chosen), which a test can replace by another controller (another series, the same series with
// other values, one that does not answer); address 1 holds another of the series that no command
// may touch. The program, the real register server and calivo-sim on a pseudo-terminal pair.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/link/LinkState.h"
#include "tests/support/ProgramFixture.h"

namespace editor_e2e {

// The controller at the editor's address when the command runs the second time.
enum class Then { OtherSeries, SameSeries, NoAnswer };
inline constexpr const char* ThenNames[] = {"OtherSeries", "SameSeries", "NoAnswer"};
inline void PrintTo(Then t, std::ostream* out) { *out << ThenNames[static_cast<int>(t)]; }

// The editor is shown for the controller at address 2 (the tab chosen); address 1 holds another of
// its series that no command may touch.
struct Controllers {
    const char* Shown;        // the model the editor is shown for
    const char* SameSeries;   // another model of its series, with other values in what the editor shows
    const char* Other;        // a model of another series
    std::vector<std::string> ShownValues, SameSeriesValues;
};
inline const Controllers ProfileModels{"3715", "3701", "1150",
                                {"--set", "2:80=1", "--set", "2:81=2", "--set", "2:82=130", "--set", "2:84=45"},
                                {"--set", "2:80=2", "--set", "2:81=0", "--set", "2:82=1230", "--set", "2:84=5"}};
inline const Controllers ProgramModels{"4401", "4450", "4201",
                                {"--set", "2:169=30", "--set", "2:175=20123"},
                                {"--set", "2:169=77", "--set", "2:175=19999"}};

inline std::vector<std::string> Simulated(const char* model, const Controllers& m, const std::vector<std::string>& values)
{
    std::vector<std::string> options = {"--slave", std::string("1=") + m.Shown, "--slave", std::string("2=") + model};
    options.insert(options.end(), values.begin(), values.end());
    return options;
}

// The editors shown for the controller at address 2, with the simulator's request log.
class EditorEndToEndTest : public ProgramFixture {
protected:
    void Connect(const Controllers& models)
    {
        StartWithSimulator(Simulated(models.Shown, models, models.ShownValues), 2);
        Form1->Show();
        Form1->PageControl1->UserSelectTab(1);
        ASSERT_EQ(CurrentSlaveAddress, 2);
        ASSERT_EQ(ModelCode, std::stoi(models.Shown));
    }
    // The controller at address 2 becomes the one `then` names.
    void Replace(const Controllers& models, Then then)
    {
        if (then == Then::OtherSeries) RestartSimulator(Simulated(models.Other, models, {}));
        if (then == Then::SameSeries) RestartSimulator(Simulated(models.SameSeries, models, models.SameSeriesValues));
        if (then == Then::NoAnswer) RestartSimulator(Simulated(models.Shown, models, {"--silent", "2"}));
    }
    // The box that names a controller of another series at address 2.
    static std::string OtherSeriesBox(const Controllers& models, const std::string& notDone)
    {
        return std::string("Warning: ADDR 2 holds model ") + models.Other +
               ", of another series than the editor was shown for (model " + models.Shown + "): " + notDone;
    }
    // Requests are the identification's reads only.
    static void ExpectOnlyTheIdentification(const std::vector<std::string>& requests)
    {
        EXPECT_FALSE(requests.empty());
        for (const std::string& r : requests)
            EXPECT_TRUE(r == "read slave=2 fc=3 start=5 count=1" || r == "read slave=2 fc=3 start=71 count=1" ||
                        r == "read slave=2 fc=3 start=140 count=1")
                << r;
    }
    // The identification of the models the editors are shown for (3715 and 3701, 4401 and 4450):
    // register 5 says that register 140 holds the model.
    inline static const std::vector<std::string> Identification = {"read slave=2 fc=3 start=5 count=1",
                                                                   "read slave=2 fc=3 start=140 count=1"};
};

} // namespace editor_e2e
