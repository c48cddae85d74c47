// Names that come from outside the program (the command line, the file
// system) are bytes: UTF-8 as a rule, but not always. A byte that is not part
// of well-formed UTF-8 travels inside the QString as one private-use
// character of its own, so that the name still opens its file and a message
// shows that byte as \xNN. Qt's own file classes would turn such a byte into
// U+FFFD and look for another file: a name that may carry bytes is opened
// and examined through the functions here.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <fcntl.h>
#include <sys/types.h>

// BYTES as a name: UTF-8, each other byte carried as it is.
QString nameFromBytes(QByteArrayView bytes);

// The bytes the system knows NAME by (its carried bytes as they came).
QByteArray bytesOfName(const QString& name);

// The byte code point C carries, or -1 for an ordinary character.
int carriedByte(char32_t c);

// NAME made absolute against the current folder, read as bytes: Qt reads a
// folder whose name is not UTF-8 with U+FFFD and so would name another file.
// NAME comes back as it is when the current folder is gone.
QString absoluteName(const QString& name);

// What the system says of the file NAME, symbolic links followed.
struct FileFacts {
    bool exists = false;
    bool regular = false;
    bool folder = false;
    qint64 size = 0;
};
FileFacts fileFacts(const QString& name);

// open(2) of NAME with FLAGS and O_CLOEXEC; -1 with errno set on failure.
int openName(const QString& name, int flags);

// Opens NAME for reading as FILE (which keeps NAME as its file name, for the
// picture readers that go by its suffix). Returns 0, or the errno of the
// failure.
int openForReading(QFile& file, const QString& name);

// The folder the environment variable VARIABLE names when it holds an
// absolute name, else HOME followed by UNDERHOME ("/.config"), read as
// bytes: Qt's own lookup reads a name that is not UTF-8 with U+FFFD.
QString userFolder(const char* variable, const char* underHome);

// Makes the folder NAME and each missing folder above it, with MODE. True
// when NAME is a folder afterwards; errno says why not.
bool makeFolders(const QString& name, mode_t mode);

// A name that Qt's file classes and SQLite open as the file NAME: NAME itself
// when it carries no byte; otherwise a name under /proc/self/fd through a
// handle, kept open, on the deepest folder whose name carries one (made when
// missing), followed by the plain rest. It holds in this process only, and
// only while NAME's own last part carries no byte: messages name NAME.
QString openableName(const QString& name);
