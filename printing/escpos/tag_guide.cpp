/*
 * Builds the rows of the cashier's tag guide from the receipt-tag tables. Each replaced tag gives
 * one row, then each barcode tag with its closing tag, then fixed rows for a picture, a QR code,
 * right alignment, date, time and receipt number, in that order. Table strings are UTF-8 string
 * views turned into QString.
 */
#include "escpos/tag_guide.h"

#include "escpos/receipt_tags.h"

namespace {

// The size is passed explicitly because a string_view need not end in a NUL.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A tag with the tag that ends it.
QString pair(std::string_view open, std::string_view close) { return text(open) + QStringLiteral(" ... ") + text(close); }

}  // namespace

std::vector<TagGuideRow> tagGuide()
{
    using namespace receipt_tags;
    std::vector<TagGuideRow> rows;
    for (const ReplacedTag& row : ReplacedTags) rows.push_back({text(row.tag), text(row.meaning), text(row.example)});
    // A positive digits count gives a fixed-length meaning, such as "(13 angka)". Zero names the
    // allowed characters instead.
    for (const BarcodeTag& row : BarcodeTags)
        rows.push_back({pair(row.tag, BarcodeClose),
                        row.digits > 0 ? QStringLiteral("kode batang %1 (%2 angka)").arg(text(row.name)).arg(row.digits)
                                       : QStringLiteral("kode batang %1 (huruf besar, angka, - . spasi $ / + %)").arg(text(row.name)),
                        text(row.tag) + text(row.example) + text(BarcodeClose)});
    // The remaining rows are fixed text built around the tag constants.
    rows.push_back({pair(PictureOpen, PictureClose), QStringLiteral("gambar dari file, dicetak sebelum teks baris itu"),
                    text(PictureOpen) + QStringLiteral("/home/kasir/logo.png") + text(PictureClose)});
    rows.push_back({pair(QrOpen, QrClose), QStringLiteral("kode QR, juga QRIS"),
                    QStringLiteral("Bayar di sini ") + text(QrOpen) + QStringLiteral("https://tokomaju.id") + text(QrClose)});
    rows.push_back({text(RightAlign), QStringLiteral("sisa baris rata kanan"),
                    QStringLiteral("Kopi susu 2x") + text(RightAlign) + QStringLiteral("30.000")});
    rows.push_back({text(DateField), QStringLiteral("tanggal saat struk disusun (dd/MM/yyyy)"),
                    QStringLiteral("Tanggal: ") + text(DateField)});
    rows.push_back({text(TimeField), QStringLiteral("jam saat struk disusun (HH:mm)"), QStringLiteral("Jam: ") + text(TimeField)});
    rows.push_back({text(ReceiptNumber), QStringLiteral("nomor struk berikutnya dari riwayat cetak"),
                    QStringLiteral("No. ") + text(ReceiptNumber)});
    return rows;
}
