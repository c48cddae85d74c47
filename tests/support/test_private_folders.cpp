// The private folders of a test: the program's settings land in them, and
// afterwards the environment and the settings folder are as before, whether
// the variable was set or not and however the folders nest.
#include "private_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

// A value written as the program writes its settings, and the file it went to.
QString storeSetting(const QString& value)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tolvane"), QStringLiteral("tolvane"));
    settings.setValue(QStringLiteral("probe"), value);
    settings.sync();
    return QFileInfo(settings.fileName()).absoluteFilePath();
}

}  // namespace

TEST(PrivateFolders, SettingsLandInsideAndEverythingIsRestoredAfter)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> before;  // XDG_CONFIG_HOME; nullopt: unset
    };
    const std::optional<QByteArray> original =
        qEnvironmentVariableIsSet("XDG_CONFIG_HOME") ? std::optional(qgetenv("XDG_CONFIG_HOME")) : std::nullopt;
    const QByteArray dataBefore = qgetenv("XDG_DATA_HOME");
    QTemporaryDir outside;
    const Case cases[] = {{"variable unset", std::nullopt}, {"variable set", QFile::encodeName(outside.path())}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before) qputenv("XDG_CONFIG_HOME", *c.before);
        else qunsetenv("XDG_CONFIG_HOME");
        {
            const PrivateFolders outer;  // the user's folder is never written by this test
            const QByteArray outerVariable = qgetenv("XDG_CONFIG_HOME");
            const QString outerFile = storeSetting(QStringLiteral("outer"));
            EXPECT_TRUE(outerFile.startsWith(outer.settings() + '/')) << outerFile.toStdString();
            {
                const PrivateFolders inner(PrivateFolders::Settings | PrivateFolders::Data);
                EXPECT_EQ(qgetenv("XDG_CONFIG_HOME"), QFile::encodeName(inner.settings()));
                EXPECT_EQ(qgetenv("XDG_DATA_HOME"), QFile::encodeName(inner.data()));
                EXPECT_TRUE(storeSetting(QStringLiteral("inner")).startsWith(inner.settings() + '/'));
            }
            EXPECT_EQ(qgetenv("XDG_CONFIG_HOME"), outerVariable);
            EXPECT_EQ(qgetenv("XDG_DATA_HOME"), dataBefore);
            EXPECT_EQ(storeSetting(QStringLiteral("outer again")), outerFile);
        }
        EXPECT_EQ(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"), bool(c.before));
        EXPECT_EQ(qgetenv("XDG_CONFIG_HOME"), c.before.value_or(QByteArray()));
    }
    if (original) qputenv("XDG_CONFIG_HOME", *original);
    else qunsetenv("XDG_CONFIG_HOME");
}
