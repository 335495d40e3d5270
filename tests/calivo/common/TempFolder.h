#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Writes `bytes` (or `text`) to a file in the folder and returns its path.
    std::filesystem::path WriteBytes(const std::string& name, const std::vector<unsigned char>& bytes) const;
    std::filesystem::path WriteText(const std::string& name, const std::string& text) const;

private:
    std::filesystem::path path_;
};

std::vector<unsigned char> ReadAllBytes(const std::filesystem::path& file);
