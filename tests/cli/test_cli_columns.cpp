// "[KANAN]", "[TANGGAL]" and "[JAM]" as tolvane-cli job sends them: the
// bytes of the line, counted in cells of the paper, and the warnings check
// gives for the same measure.
#include "cli_run.h"
#include "documents/document_files.h"
#include "exit_codes.h"
#include "hex.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray spaces(int count) { return QByteArray(count, ' '); }
const QByteArray CrLf = hexBytes("0D 0A");
const QByteArray Bold = hexBytes("1B 21 08");
const QByteArray High = hexBytes("1B 21 10");
const QByteArray Reset = hexBytes("1B 21 00");

class Columns : public ::testing::Test {
protected:
    // Panel 1 holds TEXT; the other panels are empty.
    void save(const QString& text, StyleFlags flags = {}, bool autoCut = false)
    {
        // Each call builds a fresh document with panel 1 filled, so a row never inherits text or
        // flags from the row before it.
        ReceiptDocument doc;
        doc.panelTexts[0] = text;
        doc.flags[0] = flags;
        doc.autoCut = autoCut;
        // The same file path is overwritten on every call, and each CLI run reads whatever was
        // saved last.
        saveDocument(document, doc);
    }

    CliRun cli(const QString& command, const QStringList& options)
    {
        // The CLI runs with the temporary folder as its working folder, and the command is always
        // followed by the document path before any options.
        return runTolvaneCli(dir.path(), QStringList{command, document} + options);
    }

    // The bytes of panel 1's lines: from its first spacing command to its
    // closing reset, which panel 2's left justification follows.
    QByteArray panelOneLines(const QStringList& options)
    {
        const CliRun run = cli(QStringLiteral("job"), options);
        EXPECT_EQ(run.exitCode, exit_code::Success) << run.err.toStdString();
        // If the spacing command is missing, indexOf gives -1 and start becomes 2, which the
        // EXPECT_GE below catches instead of slicing from a wrong place.
        const qsizetype start = run.out.indexOf(hexBytes("1B 33 3C")) + 3;
        // The end search starts at start, so an earlier reset followed by a left justification,
        // before panel 1's lines, is not taken as the end.
        const qsizetype end = run.out.indexOf(Reset + hexBytes("1B 61 00"), start);
        EXPECT_GE(start, 3);
        EXPECT_GT(end, 0);
        // An empty result means the markers sat next to each other; a failed find leaves end at
        // -1, which EXPECT_GT reports.
        return run.out.mid(start, end - start);
    }

    // dir is declared before document, so it is constructed first and dir.filePath below sees a
    // created folder; swapping the two members would break this.
    QTemporaryDir dir;
    QString document = dir.filePath(QStringLiteral("struk.zqk"));
};

// Gemuk halves the usable width in the rows below: 32 cells become 16 on 58 mm and 48 become 24 on
// 80 mm, until a font tag ends it.
const StyleFlags gemuk{.gemuk = true};

}  // namespace

TEST_F(Columns, RightAlignedLines)
{
    // One expectation per row: the document text and style, the extra CLI options, and panel 1's
    // exact bytes between the markers panelOneLines looks for.
    struct Row {
        const char* name;
        QString text;
        StyleFlags flags;
        QStringList options;
        QByteArray line;
    };
    // Widths add up to the paper: 12 + 14 + 6 = 32 on 58 mm and 12 + 30 + 6 = 48 on 80 mm. Under
    // gemuk, 12 + 6 = 18 exceeds 16, so the price drops to 10 + 6 = 16. The second wrap's 20 + 12
    // = 32 leaves no gap cell, so its price also goes below. The 36-character word splits after 32
    // characters, leaving 4 + 27 + 1. In UTF-8, "Café €" is 9 bytes: 9 + 18 + 5 = 32. In 858 and
    // 1252 it is 6 bytes: 6 + 23 + 3.
    const Row rows[] = {
        {"58 mm", "Kopi susu 2x[KANAN]30.000", {}, {}, "Kopi susu 2x" + spaces(14) + "30.000" + CrLf},
        {"80 mm", "Kopi susu 2x[KANAN]30.000", {}, {"--paper", "80"}, "Kopi susu 2x" + spaces(30) + "30.000" + CrLf},
        {"Gemuk puts the price on a line of its own",
         "Kopi susu 2x[KANAN]30.000",
         gemuk,
         {},
         "Kopi susu 2x" + CrLf + spaces(10) + "30.000" + CrLf},
        {"Gemuk ended by the first font tag",
         "[BOLD]Total[ENDBO][KANAN]45.000",
         gemuk,
         {},
         Bold + "Total" + Reset + spaces(21) + "45.000" + CrLf},
        {"Gemuk ended by a font tag on an earlier line",
         "[BOLD]Kasir[ENDBO]\nTotal[KANAN]45.000",
         gemuk,
         {},
         Bold + "Kasir" + Reset + CrLf + hexBytes("1B 33 3C") + "Total" + spaces(21) + "45.000" + CrLf},
        {"Gemuk on 80 mm",
         "Kopi susu 2x[KANAN]30.000",
         gemuk,
         {"--paper", "80"},
         "Kopi susu 2x" + spaces(6) + "30.000" + CrLf},
        {"a wrap with the price on the last piece",
         "Nasi goreng spesial pakai telur dadar dan kerupuk[KANAN]25.000",
         {},
         {},
         "Nasi goreng spesial pakai telur" + CrLf + "dadar dan kerupuk" + spaces(9) + "25.000" + CrLf},
        {"a wrap with the price below the last piece",
         "Pembayaran dengan kartu debit bank mandiri syariah  [KANAN]Rp 1.500.000",
         {},
         {},
         "Pembayaran dengan kartu debit" + CrLf + "bank mandiri syariah" + CrLf + spaces(20) + "Rp 1.500.000" + CrLf},
        {"a word longer than the line is cut",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789[KANAN]1",
         {},
         {},
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345" + CrLf + "6789" + spaces(27) + "1" + CrLf},
        {"the right part wider than the paper",
         "Catatan[KANAN]Barang yang sudah dibeli tidak dapat ditukar",
         {},
         {},
         "Catatan Barang yang sudah dibeli tidak dapat ditukar" + CrLf},
        {"a right part of exactly the width", "[KANAN]" + QString(32, u'x'), {}, {}, QByteArray(32, 'x') + CrLf},
        {"utf8 counts each byte", "Café €[KANAN]€ 5", {}, {}, "Café €" + spaces(18) + "€ 5" + CrLf},
        {"858 counts é and € once",
         "Café €[KANAN]€ 5",
         {},
         {"--code-page", "858"},
         "Caf" + hexBytes("82 20 D5") + spaces(23) + hexBytes("D5") + " 5" + CrLf},
        {"1252 counts é and € once",
         "Café €[KANAN]€ 5",
         {},
         {"--code-page", "1252"},
         "Caf" + hexBytes("E9 20 80") + spaces(23) + hexBytes("80") + " 5" + CrLf},
        {"font tags take no cells",
         "[HIGFO]Total[ENDFO][KANAN][BOLD]9.000[ENDBO]",
         {},
         {},
         High + "Total" + Reset + spaces(22) + Bold + "9.000" + Reset + CrLf},
        {"a second [KANAN] is dropped", "A[KANAN]B[KANAN]C", {}, {}, "A" + spaces(29) + "BC" + CrLf},
        {"[KANAN] with a barcode is dropped",
         "[BAR39]123[ENDBAR][KANAN]",
         {},
         {},
         hexBytes("1D 68 50 1D 48 02 1D 6B 04 31 32 33 00 0A")},
        {"fields are filled before measuring",
         "[TANGGAL][KANAN][JAM]",
         {},
         {"--now", "2024-03-05T07:09"},
         "05/03/2024" + spaces(17) + "07:09" + CrLf},
    };
    // Rows share one fixture, so the document file is rewritten per row and row.name tags each
    // failure.
    for (const Row& row : rows) {
        save(row.text, row.flags);
        EXPECT_EQ(panelOneLines(row.options), row.line) << row.name;
    }
}

TEST_F(Columns, NowFixesTheFieldsForEveryCommand)
{
    // [TANGGAL] appears twice to show that every occurrence is filled, not just the first.
    save(QStringLiteral("Tgl [TANGGAL] jam [JAM], [TANGGAL]"));
    // --now gives the date as dd/MM/yyyy and the time as HH:mm, so 2025-12-31T23:59 yields
    // 31/12/2025 and 23:59.
    EXPECT_EQ(panelOneLines({"--now", "2025-12-31T23:59"}), "Tgl 31/12/2025 jam 23:59, 31/12/2025" + CrLf);

    // Without --now the fields are the moment of the job.
    const QByteArray now = panelOneLines({});
    EXPECT_FALSE(now.contains("[TANGGAL]")) << now.toStdString();
    EXPECT_FALSE(now.contains("[JAM]"));

    // Every command taking --now must refuse each bad value with the usage exit code and name the
    // option, because a wrong time would otherwise reach the paper.
    for (const char* command : {"job", "print", "preview", "check"})
        for (const char* bad : {"2024-13-01T10:00", "2024-03-05 07:09", "2024-03-05T7:09", "kemarin"}) {
            QStringList options{"--now", bad};
            // preview needs an output file, or it would fail on a missing -o instead of on --now.
            if (QLatin1String(command) == QLatin1String("preview")) options << "-o" << dir.filePath("p.png");
            const CliRun run = cli(QString::fromLatin1(command), options);
            EXPECT_EQ(run.exitCode, exit_code::Usage) << command << ' ' << bad;
            EXPECT_TRUE(run.err.contains("--now")) << run.err.toStdString();
        }

    // check measures the filled text: 32 characters as typed, 33 filled in.
    save("[TANGGAL] " + QString(17, u'.') + "[JAM]");
    const CliRun check = cli(QStringLiteral("check"), {"--now", "2024-03-05T07:09"});
    EXPECT_EQ(check.exitCode, exit_code::CheckWarnings);
    // The warning quotes the filled length against the 32-cell limit, which shows check measures
    // after the fields are filled.
    EXPECT_TRUE(check.out.contains("baris 33 karakter, lebih dari 32")) << check.out.toStdString();
}

TEST_F(Columns, CheckWarnsWhatThePrintDrops)
{
    // Each row pairs a panel 1 text and style with the warning text check must print, or with no
    // warning.
    struct Row {
        const char* name;
        QString text;
        StyleFlags flags;
        QByteArray warning;  // empty: none
    };
    // The rows mirror RightAlignedLines: what the job drops or reflows is what check reports, and
    // a wrap made by the job itself raises no warning. A font tag ends gemuk, so 32 x's fit.
    // Without the tag, 17 cells exceed gemuk's 16.
    const Row rows[] = {
        {"a line that fits", "Kopi susu 2x[KANAN]30.000", {}, {}},
        {"a wrapped line fits by its making", "Nasi goreng spesial pakai telur dadar dan kerupuk[KANAN]25.000", gemuk, {}},
        {"a second [KANAN]", "A[KANAN]B[KANAN]C", {}, "[KANAN] kedua"},
        {"with a barcode", "[BAR39]123[ENDBAR][KANAN]", {}, "[KANAN] diabaikan"},
        {"with a QR code", "[QR]abc[ENDQR][KANAN]", {}, "[KANAN] diabaikan"},
        {"a right part too wide", "A[KANAN]" + QString(33, u'x'), {}, "teks sesudah [KANAN] selebar 33 sel"},
        {"single width after a font tag fits 32", "[BOLD]" + QString(32, u'x'), gemuk, {}},
        {"Gemuk counts double", QString(17, u'x'), gemuk, "baris 17 karakter, lebih dari 16"},
    };
    for (const Row& row : rows) {
        save(row.text, row.flags, true);  // cut: the receipt's end warns of nothing
        const CliRun run = cli(QStringLiteral("check"), {});
        // An empty expected warning means check must exit with Success, not CheckWarnings.
        if (row.warning.isEmpty()) {
            EXPECT_EQ(run.exitCode, exit_code::Success) << row.name << ": " << run.out.toStdString();
        } else {
            EXPECT_EQ(run.exitCode, exit_code::CheckWarnings) << row.name;
            // Every warning here comes from the first line of panel 1, and the output starts with
            // that location.
            EXPECT_TRUE(run.out.startsWith("panel 1, baris 1: ")) << row.name << ": " << run.out.toStdString();
            EXPECT_TRUE(run.out.contains(row.warning)) << row.name << ": " << run.out.toStdString();
        }
    }
}
