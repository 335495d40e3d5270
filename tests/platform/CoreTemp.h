/*
 * Makes a fresh, uniquely named folder under the system's temporary folder and removes it, with
 * everything in it, when the object ends. Copying is deleted so that only one object removes the
 * folder.
 */
#pragma once
// A fresh temporary folder for the platform's file tests, removed at the end.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

class CoreTemp {
public:
    CoreTemp()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "calivo-platform-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        // Resolved so that no part of the folder's own path is a symbolic link.
        path_ = std::filesystem::weakly_canonical(pattern);
    }
    ~CoreTemp()
    {
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    CoreTemp(const CoreTemp&) = delete;
    CoreTemp& operator=(const CoreTemp&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    std::filesystem::path Write(const std::string& name, const std::string& text) const
    {
        std::filesystem::path p = path_ / name;
        // Makes any missing parent folders, so a name such as "a/b.txt" can be written.
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    static std::string Read(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    std::filesystem::path path_;
};
