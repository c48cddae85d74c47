// Who is sending: a process id alone is reused after the process ends or the
// machine restarts, so an entry also keeps the process's start mark.
#pragma once

#include <QString>

// The start mark of process PID: the boot's id and the process's start time
// since boot; empty when no such process runs.
QString processStartMark(qint64 pid);
qint64 thisProcessId();
