#include "form_pratinjau.h"

#include "dialogs.h"
#include "escpos_renderer.h"
#include "text_file.h"
#include "tolvane_error.h"

#include <QBuffer>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const FileDialogDesign SavePngDialog{QStringLiteral("SavePngDialog"), QStringLiteral("PNG (*.png)|*.png"),
                                     QStringLiteral(".png")};
const QList<int> ZoomSteps = {50, 100, 150, 200, 300};

}  // namespace

TFormPratinjau::TFormPratinjau(std::function<QByteArray()> receiptBytes, QWidget* parent)
    : QWidget(parent, Qt::Window), receiptBytes_(std::move(receiptBytes))
{
    setObjectName(QStringLiteral("FormPratinjau"));
    setWindowTitle(QStringLiteral("Pratinjau"));
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(470, 640);

    cbZoom = new QComboBox(this);
    cbZoom->setObjectName(QStringLiteral("cbZoom"));
    for (int step : ZoomSteps) cbZoom->addItem(QStringLiteral("%1%").arg(step), step);
    cbZoom->setCurrentIndex(ZoomSteps.indexOf(100));

    cbLebarKertas = new QComboBox(this);
    cbLebarKertas->setObjectName(QStringLiteral("cbLebarKertas"));
    cbLebarKertas->addItem(QStringLiteral("58 mm (384 dot)"), PaperWidth58mm);
    cbLebarKertas->addItem(QStringLiteral("80 mm (576 dot)"), PaperWidth80mm);

    btnSegarkan = new QPushButton(QStringLiteral("Segarkan"), this);
    btnSegarkan->setObjectName(QStringLiteral("btnSegarkan"));
    btnSimpanPng = new QPushButton(QStringLiteral("Simpan PNG…"), this);
    btnSimpanPng->setObjectName(QStringLiteral("btnSimpanPng"));

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);

    imgKertas = new QLabel;
    imgKertas->setObjectName(QStringLiteral("imgKertas"));
    imgKertas->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scrollKertas = new QScrollArea(this);
    scrollKertas->setObjectName(QStringLiteral("scrollKertas"));
    scrollKertas->setWidget(imgKertas);
    scrollKertas->setWidgetResizable(true);
    scrollKertas->setBackgroundRole(QPalette::Dark);

    auto* tools = new QHBoxLayout;
    tools->addWidget(new QLabel(QStringLiteral("Zoom:"), this));
    tools->addWidget(cbZoom);
    tools->addWidget(new QLabel(QStringLiteral("Kertas:"), this));
    tools->addWidget(cbLebarKertas);
    tools->addStretch();
    tools->addWidget(btnSegarkan);
    tools->addWidget(btnSimpanPng);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(lblStatus);
    layout->addWidget(scrollKertas, 1);

    connect(cbZoom, &QComboBox::currentIndexChanged, this, [this] { showPaper(); });
    connect(cbLebarKertas, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(btnSegarkan, &QPushButton::clicked, this, [this] { refresh(); });
    connect(btnSimpanPng, &QPushButton::clicked, this, &TFormPratinjau::btnSimpanPngClick);
}

int TFormPratinjau::zoomPercent() const { return cbZoom->currentData().toInt(); }

void TFormPratinjau::refresh()
{
    // The window shows what the print would do, failures included: a receipt
    // that cannot print shows why instead of a picture.
    try {
        const RenderedReceipt rendered = renderReceiptPaper(receiptBytes_(), cbLebarKertas->currentData().toInt());
        paper_ = rendered.image;
        lblStatus->setText(rendered.truncated
                               ? QStringLiteral("Struk terlalu panjang: hanya %1 dot pertama yang ditampilkan.")
                                     .arg(MaxPaperLengthDots)
                               : QString());
    } catch (const TolvaneError& e) {
        paper_ = QImage();
        lblStatus->setText(QStringLiteral("Struk ini tidak dapat dicetak: %1").arg(e.message()));
    }
    lblStatus->setVisible(!lblStatus->text().isEmpty());
    btnSimpanPng->setEnabled(!paper_.isNull());
    showPaper();
}

void TFormPratinjau::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) refresh();
}

void TFormPratinjau::showPaper()
{
    if (paper_.isNull()) {
        imgKertas->clear();
        return;
    }
    const int zoom = zoomPercent();
    QPixmap pixmap = QPixmap::fromImage(paper_);
    // Dots stay sharp squares at any zoom.
    if (zoom != 100)
        pixmap = pixmap.scaledToWidth(paper_.width() * zoom / 100, Qt::FastTransformation);
    imgKertas->setPixmap(pixmap);
}

void TFormPratinjau::btnSimpanPngClick()
{
    Dialogs::runCommand(this, [this] {
        const auto chosen = Dialogs::provider().saveFile(this, SavePngDialog);
        if (!chosen) return;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!paper_.save(&buffer, "PNG"))
            throw TolvaneError(QStringLiteral("Gambar pratinjau tidak dapat dibuat untuk \"%1\".")
                                   .arg(QFileInfo(*chosen).absoluteFilePath()));
        writeWholeFile(*chosen, png);
    });
}
