#include "escpos/code_page.h"

#include "escpos.h"
#include "tolvane_error.h"

#include <QSet>
#include <array>
#include <cerrno>
#include <iconv.h>
#include <memory>

namespace {

struct Table {
    CodePage page;
    std::uint8_t escT;
    const char* iconvName;
    const char* label;
    bool plainMarks;  // typographic marks as plain ones: the table lacks them
};

constexpr std::array<Table, 3> Tables{{
    {CodePage::Cp437, 0, "CP437", "CP437", true},
    {CodePage::Cp858, 19, "CP858", "CP858", true},
    {CodePage::Wpc1252, 16, "CP1252", "WPC1252", false},
}};

const Table* tableOf(CodePage page)
{
    for (const Table& table : Tables)
        if (table.page == page) return &table;
    return nullptr;
}

// UTF-8 apa adanya prints through the printer's default table.
const Table& printedTable(CodePage page) { return page == CodePage::Utf8AsIs ? Tables[0] : *tableOf(page); }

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
    thread_local std::array<Converter, Tables.size()> converters;
    Converter& cd = converters[std::size_t(&table - Tables.data())];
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

std::optional<std::uint8_t> codePageTableNumber(CodePage page)
{
    const Table* table = tableOf(page);
    return table ? std::optional<std::uint8_t>(table->escT) : std::nullopt;
}

std::optional<CodePage> codePageFromTableNumber(std::uint8_t n)
{
    for (const Table& table : Tables)
        if (table.escT == n) return table.page;
    return std::nullopt;
}

QByteArray codePageCommand(CodePage page)
{
    const auto n = codePageTableNumber(page);
    return n ? QByteArray(escpos::CodeTablePrefix.data(), qsizetype(escpos::CodeTablePrefix.size())) + char(*n) : QByteArray();
}

QString codePageLabel(CodePage page)
{
    const Table* table = tableOf(page);
    return table ? QLatin1String(table->label) : QStringLiteral("UTF-8 apa adanya");
}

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

std::optional<char32_t> codePageCharacter(CodePage page, std::uint8_t byte)
{
    // Each table decoded once, whole.
    static const auto decoded = [] {
        std::array<std::array<char32_t, 256>, Tables.size()> all{};
        for (std::size_t t = 0; t < Tables.size(); ++t) {
            Converter cd = openConverter("UTF-32LE", Tables[t].iconvName);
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
                all[t][std::size_t(b)] = ok ? char32_t(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24) : 0xFFFFFFFFu;
            }
        }
        return all;
    }();
    const char32_t c = decoded[std::size_t(&printedTable(page) - Tables.data())][byte];
    return c == 0xFFFFFFFFu ? std::nullopt : std::optional<char32_t>(c);
}

char singleLineByte(CodePage page) { return page == CodePage::Wpc1252 ? '-' : char(0xC4); }
char doubleLineByte(CodePage page) { return page == CodePage::Wpc1252 ? '=' : char(0xCD); }
