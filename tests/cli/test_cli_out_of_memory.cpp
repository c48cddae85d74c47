// Running out of memory is said in Indonesian, naming what did not fit, and
// exits 1; nothing half-made is written. The command line runs with its
// address space limited (RLIMIT_AS), as Linux overcommits and would never
// refuse otherwise. The sanitizers reserve terabytes of address space, so
// the program tested is a plain tolvane-cli built beside the sanitized one
// (scripts/test.sh builds it); without it the test is skipped, visibly.
#include "documents/document_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

constexpr long MiB = 1024L * 1024L;

struct LimitedRun {
    int exitCode = -1;
    bool crashed = false;
    QByteArray err;
};

class CliOutOfMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        cli = qEnvironmentVariable("TOLVANE_PLAIN_CLI");
        if (cli.isEmpty() || !QFileInfo(cli).isExecutable())
            GTEST_SKIP() << "no plain (unsanitized) tolvane-cli: TOLVANE_PLAIN_CLI is \"" << cli.toStdString()
                         << "\"; scripts/test.sh builds one";
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(dir.filePath("config")) && QDir().mkpath(dir.filePath("data")));
    }

    // `job DOCUMENT -o OUTPUT` within LIMIT bytes of address space.
    LimitedRun jobWithin(rlim_t limit, const QString& document)
    {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        environment.insert("XDG_DATA_HOME", dir.filePath("data"));
        process.setProcessEnvironment(environment);
        process.setChildProcessModifier([limit] {
            const rlimit space{limit, limit};
            ::setrlimit(RLIMIT_AS, &space);
        });
        QFile::remove(output());
        process.start(cli, {"job", document, "-o", output()});
        if (!process.waitForFinished(60000)) {
            ADD_FAILURE() << "still runs within " << limit / MiB << " MiB";
            process.kill();
            process.waitForFinished();
        }
        return {process.exitCode(), process.exitStatus() != QProcess::NormalExit, process.readAllStandardError()};
    }

    QString output() const { return dir.filePath("struk.bin"); }

    QString cli;
    QTemporaryDir dir;
};

}  // namespace

// Below what the job needs, at any point of it, the program refuses in one
// Indonesian line naming what did not fit; with room, the job is whole.
TEST_F(CliOutOfMemory, EveryShortageIsSaidInIndonesianAndLeavesNoOutput)
{
    // Seven lines naming one 8000 x 8000 picture: 8 MB decoded, 56 MB of job.
    const QString picture = dir.filePath("besar.png");
    {
        QImage image(8000, 8000, QImage::Format_Mono);
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        image.fill(0);
        ASSERT_TRUE(image.save(picture, "PNG"));
    }
    ReceiptDocument big;
    big.panelTexts[0] = QStringList(7, "[FILEIMG]" + picture + "[ENDIMG]").join("\r\n");
    const QString bigDocument = dir.filePath("besar.zqk");
    saveDocument(bigDocument, big);
    ReceiptDocument small;
    small.panelTexts[0] = QStringLiteral("Toko Maju");
    const QString smallDocument = dir.filePath("kecil.zqk");
    saveDocument(smallDocument, small);

    // The least room, in steps of 16 MiB, in which a small receipt is made.
    rlim_t floor = 0;
    for (rlim_t limit = 64 * MiB; limit <= 4096 * MiB && floor == 0; limit += 16 * MiB)
        if (jobWithin(limit, smallDocument).exitCode == 0) floor = limit;
    ASSERT_NE(floor, 0u) << "a small receipt needs more than 4 GiB of address space";

    bool placedInTheReceipt = false;
    for (const long extra : {0L, 8L, 16L, 24L, 40L, 56L, 80L}) {
        SCOPED_TRACE(std::to_string(extra) + " MiB over the floor");
        const LimitedRun run = jobWithin(floor + rlim_t(extra * MiB), bigDocument);
        ASSERT_FALSE(run.crashed) << run.err.toStdString();
        if (run.exitCode == 0) {
            EXPECT_GT(QFileInfo(output()).size(), 56'000'000);
            continue;
        }
        EXPECT_EQ(run.exitCode, 1);
        const std::string err = run.err.toStdString();
        EXPECT_THAT(err, StartsWith("tolvane-cli: memori tidak cukup untuk "));
        EXPECT_EQ(run.err.count('\n'), 1) << err;
        EXPECT_THAT(err, Not(HasSubstr("bad_alloc")));
        EXPECT_FALSE(QFileInfo::exists(output())) << err;
        placedInTheReceipt = placedInTheReceipt || err.find("struk ini (panel 1, baris ") != std::string::npos;
    }
    EXPECT_TRUE(placedInTheReceipt) << "no shortage was met while composing the receipt";
    EXPECT_EQ(jobWithin(RLIM_INFINITY, bigDocument).exitCode, 0);
}
