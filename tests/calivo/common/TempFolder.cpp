/*
 * Creates a uniquely named folder under the system temporary folder when constructed and deletes
 * it recursively when destroyed. WriteBytes and WriteText put files into that folder, and
 * ReadAllBytes reads any file back whole. Both writers open in binary mode, so an existing file of
 * the same name is truncated and no line endings are translated.
 */
#include "TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "calivo-records-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX inside pattern's own buffer, so pattern then holds the
    // created path. On failure the constructor throws before path_ is set, and no destructor runs.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempFolder::WriteBytes(const std::string& name, const std::vector<unsigned char>& bytes) const
{
    const std::filesystem::path file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
}

std::filesystem::path TempFolder::WriteText(const std::string& name, const std::string& text) const
{
    const std::filesystem::path file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out << text;
    return file;
}

std::vector<unsigned char> ReadAllBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened leaves the stream buffer closed, so this yields an empty vector
    // rather than throwing.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
