// The program's own folders moved into temporary ones for the lifetime of one
// object, so that nothing a test stores reaches the user's folders or the next
// test; afterwards everything is as before.
//
//     PrivateFolders folders;                                   // settings
//     PrivateFolders folders(PrivateFolders::Settings | PrivateFolders::Data);
#pragma once

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <optional>

// One environment variable naming a folder, pointed at a new temporary folder
// and restored as it was (set or unset) at the end.
class FolderVariable {
public:
    explicit FolderVariable(const char* name) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name_)) previous_ = qgetenv(name_);
        qputenv(name_, QFile::encodeName(folder_.path()));
    }
    ~FolderVariable()
    {
        if (previous_) qputenv(name_, *previous_);
        else qunsetenv(name_);
    }
    FolderVariable(const FolderVariable&) = delete;
    FolderVariable& operator=(const FolderVariable&) = delete;

    QString path() const { return folder_.path(); }

private:
    const char* name_;
    std::optional<QByteArray> previous_;
    QTemporaryDir folder_;
};

class PrivateFolders {
public:
    enum Folder {
        Settings = 1,  // XDG_CONFIG_HOME: the program's QSettings file
        Data = 2,      // XDG_DATA_HOME: the print journal
    };

    explicit PrivateFolders(int folders = Settings)
    {
        if (folders & Settings) {
            // QSettings reads its folder once per process; it is told anew here
            // and told the old one back at the end.
            previousSettingsPath_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
            settings_.emplace("XDG_CONFIG_HOME");
            setSettingsPath(settings_->path());
        }
        if (folders & Data) data_.emplace("XDG_DATA_HOME");
    }
    ~PrivateFolders()
    {
        if (settings_) setSettingsPath(previousSettingsPath_);
    }
    PrivateFolders(const PrivateFolders&) = delete;
    PrivateFolders& operator=(const PrivateFolders&) = delete;

    // The folders in use; empty for one that was not moved.
    QString settings() const { return settings_ ? settings_->path() : QString(); }
    QString data() const { return data_ ? data_->path() : QString(); }

private:
    static void setSettingsPath(const QString& path)
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
    }

    QString previousSettingsPath_;
    std::optional<FolderVariable> settings_;
    std::optional<FolderVariable> data_;
};
