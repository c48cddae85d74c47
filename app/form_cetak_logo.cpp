/*
 * Shows one picture file in a fixed-size, stay-on-top dialog window, unscaled and anchored at its
 * top-left corner, with a button that re-triggers whatever menu action setChooseAgain supplied.
 * loadPicture checks the path, reads it with a reader chosen from the extension, and only on
 * success replaces both picture_ and the label's pixmap, so the two stay in step. showPreview
 * centres the window on the primary screen on its first showing only.
 */
#include "form_cetak_logo.h"

#include "tolvane_error.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

namespace {

// The label is inset by BorderWidth on every side: 320 - 2*5 = 310 wide and 227 - 2*5 = 217 high.
constexpr int BorderWidth = 5;
constexpr QSize ClientSize(320, 227);

// The reader of a picture file follows its extension, as the picture
// dialog's filter lists them; the JPEG family shares one reader.
QByteArray readerFormatFor(const QString& file)
{
    const QString suffix = QFileInfo(file).suffix().toLower();
    static const QStringList JpegSuffixes = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"),
                                             QStringLiteral("jfif")};
    // For example "LOGO.JPG" gives "jpg" and so the "jpeg" reader, while "logo.bmp" passes "bmp"
    // as it is.
    return JpegSuffixes.contains(suffix) ? QByteArray("jpeg") : suffix.toLatin1();
}

// The 13 x 12 glyph beside "Pilih file lagi": a small open folder.
QPixmap chooseFileGlyph()
{
    QPixmap glyph(13, 12);
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.setPen(QColor(0x6d, 0x4c, 0x1f));
    p.setBrush(QColor(0xf2, 0xc2, 0x5c));
    p.drawRect(0, 2, 11, 8);
    p.drawRect(0, 1, 4, 1);
    p.setBrush(QColor(0xf8, 0xd8, 0x8a));
    p.drawPolygon(QPolygon({QPoint(2, 5), QPoint(12, 5), QPoint(10, 10), QPoint(0, 10)}));
    return glyph;
}

}  // namespace

TFormCetakLogo::TFormCetakLogo(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint
                          | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormCetakLogo"));
    setWindowTitle(QStringLiteral("Cetak Logo"));
    // Closing this window is not counted when Qt decides whether the last window closed and the
    // application should quit.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(ClientSize);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(BorderWidth, BorderWidth, ClientSize.width() - 2 * BorderWidth,
                        ClientSize.height() - 2 * BorderWidth);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A picture larger than the label is cut at its right and bottom edges rather than shrunk.
    Image1->setScaledContents(false);

    BitBtn1 = new QPushButton(QIcon(chooseFileGlyph()), QStringLiteral("Pilih file lagi"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setIconSize(QSize(13, 12));
    BitBtn1->setGeometry(104, 192, 107, 30);
    BitBtn1->setFocus();
    connect(BitBtn1, &QPushButton::clicked, this, &TFormCetakLogo::BitBtn1Click);
}

void TFormCetakLogo::loadPicture(const QString& file)
{
    // A missing path and a directory both fail here, before any reading, so picture_ and the label
    // keep the previous picture.
    if (!QFileInfo(file).isFile())
        throw TolvaneError(QStringLiteral("File gambar \"%1\" tidak ada atau bukan file biasa.").arg(fullName(file)));
    QImageReader reader(file, readerFormatFor(file));
    // Only the extension's format is tried, so a file whose contents do not match its extension
    // fails to read instead of being read as another format.
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull())
        throw TolvaneError(QStringLiteral("File gambar \"%1\" tidak dapat dibaca: %2")
                               .arg(fullName(file), reader.errorString()));
    // Converting to ARGB32 gives picture() one pixel format, whatever the file's own format was.
    picture_ = image.convertToFormat(QImage::Format_ARGB32);
    Image1->setPixmap(QPixmap::fromImage(picture_));
}

void TFormCetakLogo::showPreview()
{
    if (!shownBefore_) {
        shownBefore_ = true;
        // rect().center() is window-local, so subtracting it from the screen's centre gives the
        // top-left that centres the window; later showings keep wherever the user moved it.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    show();
    raise();
    activateWindow();
}

void TFormCetakLogo::BitBtn1Click()
{
    // With no action set, the button does nothing.
    if (chooseAgain_) chooseAgain_->trigger();
}
