#include "journal/process_mark.h"

#include <QFile>
#include <unistd.h>

namespace {

QByteArray readProcFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace

QString processStartMark(qint64 pid)
{
    if (pid <= 0) return {};
    const QByteArray stat = readProcFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command name in parentheses may hold blanks; the fields after it do not.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) return {};
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // Field 22 of the line, the start time, is the 20th after the name.
    constexpr int StartTimeAfterName = 19;
    if (fields.size() <= StartTimeAfterName) return {};
    static const QString boot =
        QString::fromLatin1(readProcFile(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed());
    return boot + u'/' + QString::fromLatin1(fields[StartTimeAfterName]);
}

qint64 thisProcessId() { return ::getpid(); }
