// The Write Data command and the per-address run of Write Multiple: the run's prologue, then the
// branch of the connected model's family.
#include "calivo/Unit1.h"
#include "calivo/common/ModelFamily.h"
#include "calivo/link/LinkState.h"
#include "calivo/writing/FamilyWrites.h"

namespace {

void RunWrite(WriteRunKind kind)
{
    WriteRun run(kind);
    if (!run.Begin()) return;

    const std::int32_t c = ModelCode;
    // Without the connected model's definitions in the parameter table the page would be encoded
    // with another model's ranges.
    if (FindModelSetUpRow(c) && !ParameterTableMatchesModel()) {
        run.FailureEnd("No parameter definitions are loaded for model code " + std::to_string(c) +
                       ", so its values cannot be written. Please reconnect the controller.");
        return;
    }
    const bool familyE1 = (c > 3699 && c < 3800) || (kind == WriteRunKind::WriteData && c > 3499 && c < 3600);
    if ((c >= 2200 && c <= 2399) || (c >= 4200 && c <= 4499) || (c >= 6200 && c <= 6299) ||
        (c >= 7200 && c <= 7399) || (c >= 8200 && c <= 8599))
        WriteFamilyF(run);
    else if (familyE1)
        WriteFamilyE(run, 1);
    else if (c > 3799 && c < 3900)
        WriteFamilyE(run, 2);
    else if (c > 600 && c < 2000)
        WriteFamilyAB(run, 'A');
    else if (c > 3000 && c < 3500)
        WriteFamilyAB(run, 'B');
    else if ((c > 200 && c < 300) || (c > 3600 && c < 3700))
        WriteFamilyD(run, 1);
    else if (c > 500 && c < 600)
        WriteFamilyD(run, 2);
    else if (c < 500)
        WriteFamilyC(run);
    else
        run.NoBranchEnd();
}

} // namespace

void TForm1::WriteRegister(TObject*) { RunWrite(WriteRunKind::WriteData); }

void WriteRegisterAtAddress() { RunWrite(WriteRunKind::PerAddress); }
