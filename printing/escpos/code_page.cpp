#include "escpos/code_page.h"

#include "byte_view.h"
#include "escpos.h"
#include "tolvane_error.h"

#include <QSet>
#include <array>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>

namespace {

using Table = CodePageRow;
constexpr std::size_t TableCount = std::size(CodePages);

std::size_t indexOf(const Table& table) { return std::size_t(&table - CodePages); }

// The row of a table that converts text; nullptr for UTF-8 apa adanya.
const Table* tableOf(CodePage page)
{
    const Table& table = codePageRow(page);
    return table.iconvName ? &table : nullptr;
}

// The tables printers hold beside those a receipt is written in (CodePages),
// by the n of ESC t n and glibc's iconv name: the preview draws them too.
struct OtherPrinterTable {
    std::uint8_t escT;
    const char* iconvName;
};
constexpr OtherPrinterTable OtherPrinterTables[] = {
    {2, "CP850"}, {3, "CP860"}, {4, "CP863"}, {5, "CP865"}, {13, "CP857"}, {17, "CP866"}, {18, "CP852"},
};

// The iconv name of the table ESC t ESCT selects; nullptr for a table the
// printer does not hold.
const char* printerTableIconvName(std::uint8_t escT)
{
    for (const Table& table : CodePages)
        if (table.escT == escT) return table.iconvName;
    for (const OtherPrinterTable& table : OtherPrinterTables)
        if (table.escT == escT) return table.iconvName;
    return nullptr;
}

struct IconvCloser {
    void operator()(iconv_t cd) const { iconv_close(cd); }
};
using Converter = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

Converter openConverter(const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        throw TolvaneError(QStringLiteral("Tabel karakter %1 tidak tersedia di sistem ini.").arg(QLatin1String(to)));
    return Converter(cd);
}

// One character (one to four UTF-8 bytes) in the table, or nullopt when the
// table lacks it. An iconv descriptor per thread and table: opening one costs
// more than converting a line.
std::optional<char> toTableByte(const Table& table, QByteArrayView utf8Character)
{
    thread_local std::array<Converter, TableCount> converters;
    Converter& cd = converters[indexOf(table)];
    if (!cd) cd = openConverter(table.iconvName, "UTF-8");
    iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);

    char* in = const_cast<char*>(utf8Character.data());
    std::size_t inLeft = std::size_t(utf8Character.size());
    char out[8];
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    if (iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft) == std::size_t(-1) || outPtr - out != 1) return std::nullopt;
    return out[0];
}

// Plain marks for typographic ones in tables that lack them (CP437 and CP858
// have no curly quotes, dashes or ellipsis), so they print as what they mean
// rather than "?". Their no-break space is their own byte FF, a blank.
std::optional<QByteArrayView> plainMark(const Table& table, QStringView character)
{
    if (!table.plainMarks) return std::nullopt;
    struct Mark {
        char16_t typographic;
        QByteArrayView plain;
    };
    static constexpr Mark Marks[] = {
        {u'\u201C', "\""}, {u'\u201D', "\""}, {u'\u201E', "\""}, {u'\u2018', "'"}, {u'\u2019', "'"},
        {u'\u201A', "'"},  {u'\u2013', "-"},  {u'\u2014', "-"},  {u'\u2026', "..."},
    };
    if (character.size() != 1) return std::nullopt;
    for (const Mark& mark : Marks)
        if (character[0] == QChar(mark.typographic)) return mark.plain;
    return std::nullopt;
}

// Calls F with each character of TEXT as UTF-8 bytes (a surrogate pair is one
// character).
template <typename F>
void forEachCharacter(QStringView text, F&& f)
{
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QStringView character = text.sliced(i, length);
        f(character, character.toUtf8());
        i += length;
    }
}

}  // namespace

const CodePageRow& codePageRow(CodePage page)
{
    for (const Table& table : CodePages)
        if (table.page == page) return table;
    return CodePages[0];
}

const CodePageRow& printedCodePage(CodePage page)
{
    return page == CodePage::Utf8AsIs ? codePageRow(CodePage::Cp437) : codePageRow(page);
}

QString codePageName(CodePage page) { return QLatin1String(codePageRow(page).settingsName); }

std::optional<CodePage> codePageFromName(const QString& name)
{
    for (const Table& table : CodePages)
        if (name == QLatin1String(table.settingsName)) return table.page;
    return std::nullopt;
}

QStringList codePageNames()
{
    QStringList names;
    for (const Table& table : CodePages) names << QLatin1String(table.settingsName);
    return names;
}

std::optional<std::uint8_t> codePageTableNumber(CodePage page)
{
    const int n = codePageRow(page).escT;
    return n < 0 ? std::nullopt : std::optional<std::uint8_t>(std::uint8_t(n));
}

std::optional<CodePage> codePageFromTableNumber(std::uint8_t n)
{
    for (const Table& table : CodePages)
        if (table.escT == n) return table.page;
    return std::nullopt;
}

QByteArray codePageCommand(CodePage page)
{
    const auto n = codePageTableNumber(page);
    return n ? byteView(escpos::CodeTablePrefix).toByteArray() + char(*n) : QByteArray();
}

QString codePageLabel(CodePage page) { return QLatin1String(codePageRow(page).label); }

QByteArray toCodePage(QStringView text, CodePage page)
{
    const Table* table = tableOf(page);
    if (!table) return text.toUtf8();
    QByteArray out;
    out.reserve(text.size());
    forEachCharacter(text, [&](QStringView character, const QByteArray& utf8) {
        if (character.size() == 1 && character[0].unicode() < 0x80) out.append(char(character[0].unicode()));
        else if (const auto plain = plainMark(*table, character)) out.append(*plain);
        else out.append(toTableByte(*table, utf8).value_or('?'));
    });
    return out;
}

QString unprintableCharacters(QStringView text, CodePage page)
{
    const Table* table = tableOf(page);
    QString found;
    QSet<QString> seen;
    forEachCharacter(text, [&](QStringView character, const QByteArray& utf8) {
        if (character.size() == 1 && character[0].unicode() < 0x80) return;
        const QString c = character.toString();
        if (seen.contains(c)) return;
        seen.insert(c);
        if (!table || (!plainMark(*table, character) && !toTableByte(*table, utf8))) found += c;
    });
    return found;
}

bool isPrinterTable(std::uint8_t escT) { return printerTableIconvName(escT) != nullptr; }

std::optional<char32_t> tableCharacter(std::uint8_t escT, std::uint8_t byte)
{
    constexpr char32_t Unassigned = 0xFFFFFFFFu;
    // Each table decoded once, whole.
    static const auto decoded = [] {
        std::map<std::uint8_t, std::array<char32_t, 256>> all;
        for (int n = 0; n < 256; ++n) {
            const char* name = printerTableIconvName(std::uint8_t(n));
            if (!name) continue;
            Converter cd = openConverter("UTF-32LE", name);
            auto& table = all[std::uint8_t(n)];
            for (int b = 0; b < 256; ++b) {
                char in[1] = {char(b)};
                char* inPtr = in;
                std::size_t inLeft = 1;
                unsigned char out[8];
                char* outPtr = reinterpret_cast<char*>(out);
                std::size_t outLeft = sizeof out;
                iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
                const bool ok = iconv(cd.get(), &inPtr, &inLeft, &outPtr, &outLeft) != std::size_t(-1)
                                && outLeft == sizeof out - 4;
                table[std::size_t(b)] = ok ? char32_t(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24) : Unassigned;
            }
        }
        return all;
    }();
    const auto table = decoded.find(escT);
    if (table == decoded.end()) return std::nullopt;
    const char32_t c = table->second[byte];
    return c == Unassigned ? std::nullopt : std::optional<char32_t>(c);
}

std::optional<char32_t> codePageCharacter(CodePage page, std::uint8_t byte)
{
    return tableCharacter(std::uint8_t(printedCodePage(page).escT), byte);
}

char singleLineByte(CodePage page) { return codePageRow(page).singleLine; }
char doubleLineByte(CodePage page) { return codePageRow(page).doubleLine; }
