// Writes the default parameter file of every model, "default-<Model>(oC).set", from the readable
// definitions in calivo/data/models. Run by the build:
//
//   mkdefaults <definitions folder> <output folder> <model>...
//
// The models named must be exactly the models of the set-up table (ModelFamily.h), so a
// definition that is missing, or one that no set-up row loads, stops the build.

#include "calivo/common/ModelDefinition.h"
#include "calivo/common/ModelFamily.h"
#include "calivo/common/ParameterFile.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <definitions folder> <output folder> <model>...\n", argv[0]);
        return 2;
    }
    const std::filesystem::path definitions = argv[1];
    const std::filesystem::path output = argv[2];

    std::set<std::string> requested(argv + 3, argv + argc);
    std::set<std::string> expected;
    for (std::string_view model : DefaultFileModels())
        expected.insert(std::string(model));
    bool ok = true;
    for (const std::string& model : expected)
        if (!requested.count(model)) {
            std::fprintf(stderr, "mkdefaults: no definition for model %s (%s.def)\n", model.c_str(), model.c_str());
            ok = false;
        }
    for (const std::string& model : requested)
        if (!expected.count(model)) {
            std::fprintf(stderr, "mkdefaults: %s.def belongs to no model of the set-up table\n", model.c_str());
            ok = false;
        }
    if (!ok)
        return 1;

    std::error_code ec;
    std::filesystem::create_directories(output, ec);
    for (const std::string& model : expected) {
        try {
            const ModelDefinition definition = LoadModelDefinition(model, definitions);
            const std::filesystem::path target = output / DefaultParameterFileName(model);
            const ParameterFileWriteResult written = WriteParameterFile(target, definition.Records);
            if (!written.Written) {
                std::fprintf(stderr, "mkdefaults: cannot write %s: %s\n", target.c_str(), written.Detail.c_str());
                ok = false;
            }
        } catch (const std::exception& error) {
            std::fprintf(stderr, "mkdefaults: %s\n", error.what());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
