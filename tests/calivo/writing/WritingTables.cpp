/*
 * Builds the writing tests' expected tables: a model's default parameter file from the bin folder
 * with the loader's model-code adjustments, cached per model and code, and each register's raw
 * power-up default from the model's definition.
 */
#include "tests/calivo/writing/WritingTables.h"

#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "calivo/common/ParameterFile.h"
#include "calivo/common/ParameterLoader.h"

const ParameterImage& DefaultTable(const std::string& model, int modelCode)
{
    // std::map never moves its elements, so returned references stay valid as entries are added.
    static std::map<std::string, ParameterImage> tables;
    const std::string key = model + "/" + std::to_string(modelCode);
    auto it = tables.find(key);
    if (it == tables.end()) {
        ParameterImage table{};
        const auto file = std::filesystem::path(CALIVO_BIN_DIR) / ("default-" + model + "(oC).set");
        // A failed read fails the test, but the value-initialised table is still adjusted and
        // cached.
        EXPECT_TRUE(ReadParameterFile(file, table).Ok()) << file;
        ApplyVariantRecordAdjustments(modelCode, table);
        it = tables.emplace(key, table).first;
    }
    return it->second;
}

#include "calivo/common/ModelDefinition.h"

std::map<int, int> DefaultRegisterValues(const std::string& model)
{
    std::map<int, int> values;
    const auto folder = std::filesystem::path(CALIVO_SOURCE_DIR) / "calivo" / "data" / "models";
    for (const RegisterDefault& r : RegisterDefaults(LoadModelDefinition(model, folder)))
        values[r.Register] = r.Raw;
    return values;
}
