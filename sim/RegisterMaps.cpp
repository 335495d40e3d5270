#include "sim/RegisterMaps.h"

#include "sim/ProgramRegisters.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "calivo/common/ModelDefinition.h"
#include "calivo/common/ModelFamily.h"

namespace sim {

namespace {

std::string& FolderOverride()
{
    static std::string folder;
    return folder;
}

} // namespace

void SetModelDefinitionFolder(const std::string& folder) { FolderOverride() = folder; }

std::string ModelDefinitionFolder()
{
    if (!FolderOverride().empty()) return FolderOverride();
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("models") : (exe.parent_path() / "models").string();
}

namespace {

bool LoadModelRegisters(int modelCode, RegisterStore& store)
{
    const ModelSetUpRow* row = FindModelSetUpRow(modelCode);
    if (!row) return false;
    try {
        const ModelDefinition def = LoadModelDefinition(row->FileModel, ModelDefinitionFolder());
        for (const RegisterDefault& r : RegisterDefaults(def)) {
            // PROG names the controller's own model (the program opens a saved page as the model
            // it names), while a definition holds its representative code there. Where PROG is
            // not an identification register (family E's is one of its own), only this swap
            // makes it name the model served.
            const bool prog = def.Records[static_cast<size_t>(r.Record)].NameString() == "PROG";
            store.holding[static_cast<size_t>(r.Register)] =
                prog && r.Raw == def.ModelCode ? static_cast<uint16_t>(modelCode) : r.Raw;
        }
        return true;
    } catch (const ModelDefinitionError& e) {
        std::cerr << "calivo-sim: model " << modelCode << " serves its identification only: " << e.what() << "\n";
    }
    return false;
}

} // namespace

bool CodeInRegister71(int modelCode)
{
    const int hundreds = modelCode / 100;
    return hundreds == 6 || hundreds == 11 || hundreds == 12 || hundreds == 13 || hundreds == 33 ||
           hundreds == 34;
}

void InitRegisters(int modelCode, RegisterStore& store)
{
    std::fill(store.holding.begin(), store.holding.end(), 0);
    store.silent.clear();
    const auto code = static_cast<uint16_t>(modelCode);

    // The scan's probe only needs an answer; a model's own register 0 keeps its value.
    if (!LoadModelRegisters(modelCode, store)) store.holding[kProbeRegister] = 1;
    InitProgramRegisters(modelCode, store);
    InitProfileBanks(modelCode, store);
    if (CodeInRegister71(modelCode)) {
        // Selector 2 or below sends identification to register 71.
        store.holding[kSelectorRegister] = 0;
        store.holding[kFamilyABCodeRegister] = code;
    } else {
        // A selector above 2 sends identification to register 140. Register 5 is also a
        // parameter of most models (family C's A2DV, for one): its defined value stays whenever
        // it already reads above 2, so a fresh controller's page holds its defaults.
        if (store.holding[kSelectorRegister] <= 2) store.holding[kSelectorRegister] = 3;
        store.holding[kModelCodeRegister] = code;
        // Controllers of the 24xx series also give their code in register 57, which is
        // consulted when register 140 does not answer.
        if (modelCode >= 2401 && modelCode <= 2499)
            store.holding[kCode24Register] = code;
    }
}

} // namespace sim
