// A fresh working directory and configuration directory for each test, and
// the program's windows made and destroyed as the program does.
#pragma once

#include "window/MainWindow.h"
#include "dialogs/SettingsDialog.h"
#include "dialogs/HelpDialog.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class WindowFixture : public ::testing::Test {
protected:
    QTemporaryDir Root;
    std::filesystem::path WorkDir;
    std::filesystem::path ConfigDir;  // not made: the first run has none
    std::filesystem::path PreviousDir;
    std::unique_ptr<TMainWindow> Form;
    std::unique_ptr<TSettingsDialog> ConfigDialog;
    std::unique_ptr<THelpDialog> Help;

    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        const std::filesystem::path root = Root.path().toStdString();
        WorkDir = root / "work";
        ConfigDir = root / "config";
        std::filesystem::create_directory(WorkDir);
        PreviousDir = std::filesystem::current_path();
        std::filesystem::current_path(WorkDir);
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(ConfigDir.string()));
    }

    void TearDown() override
    {
        Stop();
        std::filesystem::current_path(PreviousDir);
        // Names that are not UTF-8 are beyond QDir: remove by bytes.
        std::filesystem::remove_all(Root.path().toStdString());
    }

    // Program start: the main window, then the two dialogs.
    void Start()
    {
        Form = std::make_unique<TMainWindow>();
        ConfigDialog = std::make_unique<TSettingsDialog>();
        Help = std::make_unique<THelpDialog>();
    }

    // Shut-down: the last made is destroyed first.
    void Stop()
    {
        Help.reset();
        ConfigDialog.reset();
        Form.reset();
    }

    std::filesystem::path SettingsFile() const { return ConfigDir / "Dovrani.ini"; }

    // None of the secrets is in the settings file, in any other file of the
    // configuration directory or in any file of the working directory.
    void ExpectSecretsNowhere(const std::vector<std::string>& secrets) const
    {
        std::vector<std::filesystem::path> files;
        for (const auto& dir : {ConfigDir, WorkDir})
            if (std::filesystem::exists(dir))
                for (const auto& item : std::filesystem::recursive_directory_iterator(dir))
                    if (item.is_regular_file())
                        files.push_back(item.path());
        for (const auto& file : files) {
            const std::string bytes = ReadFile(file);
            for (const auto& secret : secrets)
                EXPECT_EQ(bytes.find(secret), std::string::npos) << "a password is in " << file;
        }
    }
};

// Runs `action` on the modal window that is about to open, from inside its
// event loop. The action must close the window. Where an exchange with the
// adapter comes first, the window is waited for (up to 10 s).
inline void OnNextModal(std::function<void(QWidget*)> action, int triesLeft = 1000)
{
    QTimer::singleShot(triesLeft == 1000 ? 0 : 10, [action, triesLeft] {
        QWidget* window = QApplication::activeModalWidget();
        if (window == nullptr && triesLeft > 0) {
            OnNextModal(action, triesLeft - 1);
            return;
        }
        if (window == nullptr) {
            ADD_FAILURE() << "no modal window is open";
            return;
        }
        action(window);
    });
}
