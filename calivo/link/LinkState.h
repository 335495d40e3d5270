#pragma once
// The identification and the connection check, over the model state (common/ModelState.h) and
// the register link (services/RegisterLink.h).
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "calivo/common/ModelState.h"
#include "calivo/services/RegisterLink.h"

bool IdentifyController();
bool CheckConnection();

// The model code the controller at CurrentSlaveAddress reports, read as every identification
// reads it (register 5 tells whether register 71 or 140 holds it; 24xx models may answer in 57
// instead of 140); none when it does not answer every read that takes. It only reads: the
// identification state, the model set up and the main window stay as they were, so a window
// that is about to write (an editor) can learn what answers at the address without disturbing
// what the main window shows.
std::optional<std::int32_t> ReadControllerModel();
// Two model codes of one series: the same hundreds. A write goes only to a controller of the
// series its values were laid out for.
inline bool SameSeries(std::int32_t a, std::int32_t b) { return a / 100 == b / 100; }
// The words of a write that sends nothing because the controller at CurrentSlaveAddress is of
// another series than the values: "ADDR 5 holds model 1150, of another series than `laidOutFor`
// (model `valuesModel`): `notDone`".
std::string OtherSeriesText(std::int32_t controllerCode, const std::string& laidOutFor, std::int32_t valuesModel,
                            const std::string& notDone);

// The connection check before a write. It identifies the controller at CurrentSlaveAddress and,
// when that fails, fails as CheckConnection does (its box, the commands disabled, the grids
// blanked). Unlike CheckConnection it never sets the model up: a write sends the page the user
// saw or nothing, and a set-up would read the controller over that page first. What the write
// may do is the outcome; the model code is the one the controller reported.
struct WriteTarget {
    enum class Outcome {
        NoController,   // it did not answer the identification
        NoPage,         // no parameter page is shown, so there is nothing to send
        OtherSeries,    // its model is of another series than the page shown
        PageSeries,     // the page shown was laid out for its series: the page may be written
    };
    Outcome Result;
    std::int32_t ControllerCode;
};
WriteTarget CheckConnectionForWrite();

// The model code of the parameter page the main window shows, or 0 when it shows none: no model,
// or its grids hidden (a ReScan hides them until a controller is set up or a file is opened).
// Its hundreds are the series the page was laid out for.
std::int32_t ShownPageModel();

// The controller the commands address, as a window that keeps its values knows it. Values read
// for one identity are another controller's under any other: another address, another model, or
// a scan since (a scan may find another controller at the same address).
struct ControllerIdentity {
    std::int32_t Address = 0;
    std::int32_t Model = 0;
    std::int32_t Scan = 0;
    bool operator==(const ControllerIdentity&) const = default;
};
ControllerIdentity ConnectedController();
// Whose values a window holds. A window shown for another controller than theirs empties them
// before it reads, so a read that fails leaves nothing of the other one to see or to write.
class ControllerValues {
public:
    // True when the window is shown for another controller than the one its values came from
    // (always at the first showing); from then on its values are the connected controller's.
    bool ShownForAnother()
    {
        const ControllerIdentity shown = ConnectedController();
        if (of_ == shown) return false;
        of_ = shown;
        return true;
    }
    // The model of the controller the values are of (0 before the first showing): the series
    // the window's writes may go to.
    std::int32_t Model() const { return of_ ? of_->Model : 0; }

private:
    std::optional<ControllerIdentity> of_;
};
// Every scan (the first and each ReScan) calls this before it probes.
void CountScan();

// Puts the link and model state back to its start values (tests).
void ResetLinkState();
