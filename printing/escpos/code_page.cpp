#include "escpos/code_page.h"

#include "byte_view.h"
#include "escpos.h"
#include "tolvane_error.h"

#include <QSet>
#include <array>
#include <cerrno>
#include <iconv.h>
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
        if (!table || !toTableByte(*table, utf8)) found += c;
    });
    return found;
}

std::optional<char32_t> codePageCharacter(CodePage page, std::uint8_t byte)
{
    // Each table decoded once, whole.
    static const auto decoded = [] {
        std::array<std::array<char32_t, 256>, TableCount> all{};
        for (std::size_t t = 0; t < TableCount; ++t) {
            if (!CodePages[t].iconvName) continue;  // never looked up: it prints through CP437
            Converter cd = openConverter("UTF-32LE", CodePages[t].iconvName);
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
    const char32_t c = decoded[indexOf(printedCodePage(page))][byte];
    return c == 0xFFFFFFFFu ? std::nullopt : std::optional<char32_t>(c);
}

char singleLineByte(CodePage page) { return codePageRow(page).singleLine; }
char doubleLineByte(CodePage page) { return codePageRow(page).doubleLine; }
