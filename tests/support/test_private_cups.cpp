// The test scheduler itself: a raw queue hands a job's bytes, 00 bytes
// included, unchanged to the capturing printer.
#include "hex.h"
#include "private_queues.h"

#include <QProcess>
#include <QTemporaryFile>
#include <gtest/gtest.h>

TEST(PrivateCups, RawQueueDeliversBytesUnchanged)
{
    const PrivateQueues queues;

    // The 00 bytes sit in the middle and at the end, so a job cut at a zero byte or passed through
    // a filter would not compare equal.
    const QByteArray job = hexBytes("1B 21 00 41 42 43 00 0D 0A 1D 56 42 00");
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(job);
    // Flushed so that lp, reading the file by name, sees every byte written.
    file.flush();
    QProcess lp;
    lp.start(QStringLiteral("lp"), {QStringLiteral("-d"), QStringLiteral("Kasir"), QStringLiteral("-o"),
                                    QStringLiteral("raw"), file.fileName()});
    ASSERT_TRUE(lp.waitForFinished(20000));
    ASSERT_EQ(lp.exitCode(), 0) << lp.readAllStandardError().toStdString();

    // On a mismatch the scheduler's error log is shown.
    EXPECT_EQ(queues.printer("Kasir").waitForOneJob(), job) << queues.cups.errorLog().toStdString();
    const auto listed = spoolerJobs("Kasir");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].printer, "Kasir");
}
