// The words of a command line as the option parsers take them.
#pragma once

#include "cli_commands.h"

#include <QStringList>

inline CliArgs args(const QStringList& words)
{
    CliArgs result;
    for (const QString& word : words) result.push_back(word.toStdString());
    return result;
}
