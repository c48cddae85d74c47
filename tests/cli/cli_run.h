// Runs the real tolvane-cli, as a user or a script would, and keeps what it
// exits with and writes.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>

struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// ARGUMENTS run in FOLDER with this process's environment (the CUPS_SERVER
// of a private scheduler included), or with ENVIRONMENT when given. PROGRAM
// is tolvane-cli, or a program that runs it (ARGUMENTS then name it).
inline CliRun runTolvaneCli(const QString& folder, const QStringList& arguments,
                            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                            const QString& program = QStringLiteral(TOLVANE_CLI))
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}
