/*
 * Gates an editor's command on a fresh model read: the command goes on only for a controller of
 * the series its values came from.
 */
#include "calivo/profiles/EditorIdentification.h"

#include "calivo/link/LinkState.h"
#include "platform/vcl/Vcl.h"

std::optional<std::int32_t> IdentifyForEditor(TForm* window, std::int32_t valuesModel,
                                              const std::function<void()>& unanswered, const std::string& notDone)
{
    const std::optional<std::int32_t> code = ReadControllerModel();
    if (!code) {
        // A controller that did not answer gets the caller's own message, not the other-series
        // warning.
        unanswered();
        return std::nullopt;
    }
    if (SameSeries(*code, valuesModel)) return code;
    MessageBox(window->Handle(), OtherSeriesText(*code, "the editor was shown for", valuesModel, notDone), "Warning",
               MB_OK | MB_ICONWARNING);
    return std::nullopt;
}
