#pragma once
// The identification that opens every command of an editor that talks to the controller.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class TForm;

// The values of `window` and its register map are those of the series of `valuesModel`, the
// model it was shown for; another controller may have taken the address since, and on a model of
// another series the same registers mean something else: read, they would show as the window's
// controller's values, and written, they would change what the user never saw. Reads the model
// at CurrentSlaveAddress (nothing else: the main window's state stays as it was) and gives it
// when it is of that series. Otherwise the command sends nothing more: `unanswered` tells the
// user when the controller did not answer, else a box owned by `window` names its address and
// model and ends with `notDone` (what the command left undone).
std::optional<std::int32_t> IdentifyForEditor(TForm* window, std::int32_t valuesModel,
                                              const std::function<void()>& unanswered, const std::string& notDone);
