#pragma once
// A sandbox for the installer's tests: a fresh root folder with drive C: laid out and a package
// folder mapped as drive D:, an in-memory registry, a recording process runner, launcher channel
// and user interface, installed as the installer's services. Everything is removed at the end.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/LauncherChannel.h"
#include "platform/win/ProcessRunner.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/SandboxRoot.h"
#include "setup/rules/SetupUi.h"

class SetupSandbox {
private:
    // Declared first: the sandbox below is built on them.
    std::filesystem::path base_, root_, package_, outside_;

public:
    SetupSandbox();
    ~SetupSandbox();
    SetupSandbox(const SetupSandbox&) = delete;
    SetupSandbox& operator=(const SetupSandbox&) = delete;

    const std::filesystem::path& Root() const { return root_; }        // holds C/
    const std::filesystem::path& Package() const { return package_; }  // drive D:
    const std::filesystem::path& Outside() const { return outside_; }  // a folder beside, not mapped

    // Host path of a Windows path (must map).
    std::filesystem::path Host(const std::string& windowsPath) const;
    // Writes a file (creating its folders) at a Windows path; returns its host path.
    std::filesystem::path Write(const std::string& windowsPath, const std::string& content) const;
    std::string Read(const std::string& windowsPath) const;
    bool Exists(const std::string& windowsPath) const;

    SandboxRoot Sandbox;
    RegistryStore Registry;
    RecordingProcessRunner Processes;
    RecordingLauncherChannel Launcher;
    RecordingSetupUi Ui;

private:
    static std::filesystem::path MakeTemp();
};

std::string ReadHostFile(const std::filesystem::path& path);
void WriteHostFile(const std::filesystem::path& path, const std::string& content);
// UTF-16 little-endian bytes of a UTF-8 text, with a byte-order mark.
std::vector<unsigned char> Utf16LeWithBom(const std::string& utf8);
