// A scratch folder for targets that read and write files: on the memory file
// system when there is one (the document writer syncs every file), removed
// at exit.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

inline const QTemporaryDir& fuzzScratch()
{
    static const QTemporaryDir dir((QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
                                   + QStringLiteral("/tolvane-fuzz-XXXXXX"));
    return dir;
}

// Removes everything in the scratch folder, hidden staging folders too.
inline void clearScratch()
{
    QDir dir(fuzzScratch().path());
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = dir.filePath(name);
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) QDir(path).removeRecursively();
        else QFile::remove(path);
    }
}

inline void writeScratchFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) std::abort();
}
