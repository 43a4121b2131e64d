/*
 * The constructor makes a uniquely named folder and the destructor deletes it; copying is disabled
 * so that two objects never remove the same path.
 */
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

// A fresh folder under the system's temporary folder, removed again with
// everything in it.
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarn-test-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        // mkdtemp gives null on failure, which leaves an empty path, and the destructor then
        // removes nothing.
        m_Path = made ? made : "";
    }
    ~TempFolder()
    {
        std::error_code ec;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};
