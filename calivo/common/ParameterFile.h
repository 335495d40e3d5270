#pragma once

// Parameter files ("*.set" and the default files beside the program): exactly 160 records of
// 72 bytes, 11 520 bytes, no header. Reading never stores past the 160 records of the target,
// and reading reports what went wrong instead of silently leaving a half-loaded table:
//
//   - a missing, unreadable or short file leaves the target exactly as it was. A short file is
//     refused rather than copied over the start of the table: its records would sit in front
//     of the previous model's records, and a table mixing two models' definitions shows and
//     writes wrong parameters;
//   - a file longer than 11 520 bytes is read as its first 160 records; the result says how
//     many bytes were left unread.
//
// Writing produces a file of exactly 11 520 bytes. It goes through the shared whole-file writer
// (temporary file beside the target, synced, renamed over it), so a failed write never
// leaves a truncated parameter file in place of a good one, and "written" means on the disk.

#include "calivo/common/ParameterRecord.h"

#include <cstdint>
#include <filesystem>
#include <string>

enum class ParameterFileStatus {
    Loaded,      // 160 records read (extra bytes of a longer file ignored, see ExtraBytes)
    Missing,     // no such file: the target is unchanged
    Unreadable,  // it exists but cannot be opened or read (a folder, no permission, I/O error)
    TooShort,    // fewer than 11 520 bytes: refused, the target is unchanged
};

struct ParameterFileReadResult {
    ParameterFileStatus Status = ParameterFileStatus::Missing;
    std::uintmax_t FileSize = 0;    // bytes in the file where known
    std::uintmax_t ExtraBytes = 0;  // bytes behind the 160th record that were not read
    std::string Detail;             // the system's reason where there is one ("Permission denied")

    bool Ok() const { return Status == ParameterFileStatus::Loaded; }
};

// Reads `path` into `target`; on any failure `target` keeps its contents.
ParameterFileReadResult ReadParameterFile(const std::filesystem::path& path, ParameterImage& target);

struct ParameterFileWriteResult {
    bool Written = false;
    std::string Detail;  // why not, when Written is false
    bool Replaced = false;   // not written, yet the file was replaced (FileWriteResult::Replaced)
};

// Writes the 160 records of `image` as a file of exactly 11 520 bytes, replacing `path`.
ParameterFileWriteResult WriteParameterFile(const std::filesystem::path& path, const ParameterImage& image);

// A short English description of a read result for logs and messages, naming the file.
std::string DescribeParameterFileResult(const std::filesystem::path& path, const ParameterFileReadResult& result);
