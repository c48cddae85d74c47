#include "documents/document_files.h"

#include "documents/text_file.h"
#include "system_reason.h"
#include "tolvane_error.h"
#include "outside_name.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// Settings lines of one panel's five flags in the order Tebal, Garis Bawah,
// Tinggi, Gemuk, Tengah. Panels 1–9 keep four flags together (lines 0–35) and
// their Tengah flags apart (36–44); panels 10–15 keep all five together from 48.
std::array<int, 5> flagLines(int panel)
{
    if (panel <= 9) {
        const int first = (panel - 1) * 4;
        return {first, first + 1, first + 2, first + 3, 36 + panel - 1};
    }
    const int first = 48 + (panel - 10) * 5;
    return {first, first + 1, first + 2, first + 3, first + 4};
}

std::array<bool*, 5> flagFields(StyleFlags& flags)
{
    return {&flags.tebal, &flags.garisBawah, &flags.tinggi, &flags.gemuk, &flags.tengah};
}

// The settings line of one check box (or the auto-cut mark).
QString MEMO_GETSETING(bool SCHKBOX) { return SCHKBOX ? QStringLiteral("1") : QStringLiteral("0"); }

// Line SR of the settings: on only when it is exactly "1", no trimming, no
// other spelling.
bool MEMO_READSETING(const QStringList& SMEMO, int SR) { return SMEMO.at(SR) == QLatin1String("1"); }

void requireSettingsLines(const QStringList& lines, const QString& path)
{
    if (lines.size() >= SettingsLineCount) return;
    const QString where = path.isEmpty() ? QStringLiteral("File pengaturan")
                                         : QStringLiteral("File pengaturan \"%1\"").arg(fullName(path));
    throw TolvaneError(QStringLiteral("%1 hanya berisi %2 baris; baris indeks %3 tidak ada")
                           .arg(where)
                           .arg(lines.size())
                           .arg(lines.size()));
}

// One member of the family: its name and its bytes.
struct FamilyFile {
    QString path;
    QByteArray bytes;
};

// The family in the order it has always been written: the document file,
// panels 1–15, the settings file last.
std::vector<FamilyFile> familyFiles(const QString& documentPath, const ReceiptDocument& doc)
{
    auto panelBytes = [&](int panel) { return withCrLf(doc.panelTexts[panel - 1]).toUtf8(); };
    std::vector<FamilyFile> files;
    files.push_back({documentPath, panelBytes(1)});
    for (int panel = 1; panel <= PanelCount; ++panel) files.push_back({familyMember(documentPath, panel), panelBytes(panel)});
    files.push_back({familyMember(documentPath, 0), crlfLines(documentSettings(doc))});
    return files;
}

[[noreturn]] void cannotWrite(const QString& path, const QString& reason)
{
    throw TolvaneError(QStringLiteral("File \"%1\" tidak dapat ditulis: %2").arg(fullName(path), reason));
}

void writeWhole(const QString& path, const QByteArray& bytes, const QString& memberPath)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) cannotWrite(memberPath, libraryReason(file.errorString()));
    if (const QString failure = writeFully(file.handle(), bytes); !failure.isEmpty()) cannotWrite(memberPath, failure);
}

// Moves the new files over the old family. Each old member is first moved
// aside into the staging folder, so that any failed move can be undone and
// the old family put back exactly as it was.
class FamilySwap {
public:
    explicit FamilySwap(const QString& stagingDir) : staging_(stagingDir) {}

    void place(const QString& staged, const QString& target, int index)
    {
        Step step{target, {}, false};
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
            QFile::setPermissions(staged, QFile::permissions(target));  // the new member keeps the old one's mode
            step.aside = staging_ + QStringLiteral("/old.%1").arg(index);
            moveOrThrow(target, step.aside, target);
        }
        steps_.push_back(step);
        moveOrThrow(staged, target, target);
        steps_.back().placed = true;
    }

    // Puts every old member back where it was; new members that had no old
    // file are removed. False when an old member could not be put back.
    bool undo() noexcept
    {
        bool restored = true;
        for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
            if (step->placed) ::unlink(QFile::encodeName(step->target).constData());
            if (!step->aside.isEmpty()
                && std::rename(QFile::encodeName(step->aside).constData(), QFile::encodeName(step->target).constData()) != 0)
                restored = false;
        }
        steps_.clear();
        return restored;
    }

private:
    struct Step {
        QString target;
        QString aside;  // where the old member waits; empty when there was none
        bool placed;
    };

    static void moveOrThrow(const QString& from, const QString& to, const QString& member)
    {
        // rename(2) replaces atomically; QFile::rename refuses to replace.
        if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
            cannotWrite(member, systemReason(errno));
    }

    QString staging_;
    std::vector<Step> steps_;
};

// A member that exists as a folder (or anything else that is not a plain file)
// would be moved aside and lost with the staging folder, and a member without
// write access is one the user keeps from being changed: refuse both first.
void requireReplaceable(const std::vector<FamilyFile>& files)
{
    for (const FamilyFile& file : files) {
        const QFileInfo info(file.path);
        if (info.exists() && !info.isFile()) cannotWrite(file.path, QStringLiteral("sudah ada dan bukan file biasa"));
        if (info.exists() && !info.isWritable()) cannotWrite(file.path, QStringLiteral("tidak ada izin menulis"));
    }
}

}  // namespace

QStringList documentSettings(const ReceiptDocument& doc)
{
    QStringList lines(SettingsLineCount);
    for (int panel = 1; panel <= PanelCount; ++panel) {
        StyleFlags flags = doc.flags[panel - 1];
        const auto fields = flagFields(flags);
        const auto indices = flagLines(panel);
        for (std::size_t i = 0; i < fields.size(); ++i) lines[indices[i]] = MEMO_GETSETING(*fields[i]);
    }
    lines[SettingsAutoCutLine] = MEMO_GETSETING(doc.autoCut);
    lines[SettingsSpacingLine] = doc.spacingLine;
    lines[SettingsLogoLine] = doc.logoCaption;
    return lines;
}

void applySettings(const QStringList& lines, ReceiptDocument& doc)
{
    requireSettingsLines(lines, {});
    for (int panel = 1; panel <= PanelCount; ++panel) {
        const auto fields = flagFields(doc.flags[panel - 1]);
        const auto indices = flagLines(panel);
        for (std::size_t i = 0; i < fields.size(); ++i) *fields[i] = MEMO_READSETING(lines, indices[i]);
    }
    doc.autoCut = MEMO_READSETING(lines, SettingsAutoCutLine);
    doc.spacingLine = lines[SettingsSpacingLine];
    doc.logoCaption = lines[SettingsLogoLine];
}

void applyOpened(const OpenedDocument& opened, ReceiptDocument& doc)
{
    for (int panel = 1; panel <= PanelCount; ++panel)
        if (opened.panelTexts[panel - 1]) doc.panelTexts[panel - 1] = *opened.panelTexts[panel - 1];
    applySettings(opened.settings, doc);
}

QString familyMember(const QString& documentPath, int index) { return documentPath + u'.' + QString::number(index); }

void saveDocument(const QString& documentPath, const ReceiptDocument& doc)
{
    const std::vector<FamilyFile> files = familyFiles(documentPath, doc);
    requireReplaceable(files);

    // The staging folder sits beside the family, on the same file system, so
    // that moving a finished file into place is a rename. Removing it removes
    // every temporary and every old member moved aside.
    const QFileInfo document(documentPath);
    QTemporaryDir staging(document.absolutePath() + QStringLiteral("/.") + document.fileName() + QStringLiteral(".XXXXXX"));
    if (!staging.isValid()) cannotWrite(documentPath, libraryReason(staging.errorString()));

    std::vector<QString> staged;
    for (std::size_t i = 0; i < files.size(); ++i) {
        staged.push_back(staging.filePath(QStringLiteral("new.%1").arg(i)));
        writeWhole(staged.back(), files[i].bytes, files[i].path);
    }

    FamilySwap swap(staging.path());
    try {
        for (std::size_t i = 0; i < files.size(); ++i) swap.place(staged[i], files[i].path, int(i));
    } catch (const TolvaneError& e) {
        if (swap.undo()) throw;
        // Never delete an old member that could not be put back.
        staging.setAutoRemove(false);
        throw TolvaneError(e.message() + QStringLiteral("; file lama tersimpan di \"%1\"").arg(fullName(staging.path())));
    }
}

OpenedDocument readDocument(const QString& documentPath)
{
    auto readPanel = [&](int panel) { return withCrLf(decodeText(readRegularFile(familyMember(documentPath, panel)))); };

    OpenedDocument opened;
    for (int panel = 1; panel <= PanelCount; ++panel) {
        const bool optional = panel == 8 || panel == 9;
        if (optional && !fileFacts(familyMember(documentPath, panel)).exists) continue;
        opened.panelTexts[panel - 1] = readPanel(panel);
    }
    const QString settingsPath = familyMember(documentPath, 0);
    opened.settings = splitLines(decodeValues(readRegularFile(settingsPath)));
    requireSettingsLines(opened.settings, settingsPath);
    return opened;
}

QStringList splitLines(const QString& text)
{
    if (text.isEmpty()) return {};
    QStringList lines = withCrLf(text).split(QStringLiteral("\r\n"));
    if (lines.last().isEmpty()) lines.removeLast();  // the break after the last line ends it, opens no new one
    return lines;
}
