/*
 * Shows how the receipt on screen would print, warnings and failures included. Each refresh builds
 * the receipt from the screen (with the logo when ticked), numbers it, renders its bytes at the
 * chosen paper width into an image that PaperView draws at the chosen zoom, and lists the
 * preflight warnings, which emit their panel and line when clicked. Refreshes come from the
 * toolbar, from activation, and from a single-shot timer that edits in watched windows restart;
 * while the window is hidden the timer only marks it stale, and showEvent catches up. The receipt
 * number is read on the global thread pool, and its answer triggers one more refresh. placePreview
 * works out where this window and the main window go the first time it opens.
 */
#include "form_pratinjau.h"

#include "dialogs.h"
#include "preview/escpos_renderer.h"
#include "escpos/raw_output.h"
#include "documents/text_file.h"
#include "tolvane_error.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

// The save dialog behind "Simpan PNG…", offering PNG files only.
const FileDialogDesign SavePngDialog{QStringLiteral("SavePngDialog"), QStringLiteral("PNG (*.png)|*.png"),
                                     QStringLiteral(".png")};
// The zoom percentages offered; each item's data is the number itself, and 100 is selected at
// start.
const QList<int> ZoomSteps = {50, 100, 150, 200, 300};
constexpr int StartingHeight = 780;
// Rows of warnings visible at start; the splitter gives the paper the rest of StartingHeight.
constexpr int WarningRows = 7;
constexpr int WindowGap = 8;  // between the main window and this one

// Integer division truncates: 576 dots at 150 % give 864 pixels, and 3 dots at 50 % give 1.
int scaled(int dots, int zoom) { return dots * zoom / 100; }

}  // namespace

// ---------------------------------------------------------------- the paper

PaperView::PaperView(QWidget* parent) : QWidget(parent)
{
    // paintEvent fills every exposed pixel with desk or paper, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Starts with no image on 58 mm paper, so the minimum size is known before any receipt is
    // rendered.
    setPaper(QImage(), PaperDots58mm);
}

void PaperView::setPaper(const QImage& paper, int paperDots)
{
    paper_ = paper;
    paperDots_ = paperDots;
    // The minimum size follows the paper, so the resizable scroll area scrolls instead of
    // squeezing it.
    setMinimumSize(contentSize());
    update();
}

void PaperView::setZoom(int percent)
{
    zoom_ = percent;
    setMinimumSize(contentSize());
    update();
}

QSize PaperView::contentSize() const
{
    // A missing or short image still shows at least EmptyStripDots of paper; the edges are zoomed
    // with the paper, while the desk margin stays DeskPixels at any zoom.
    const int length = std::max(paper_.isNull() ? 0 : paper_.height(), EmptyStripDots);
    return {scaled(paperDots_ + 2 * EdgeDots, zoom_) + 2 * DeskPixels,
            scaled(length + 2 * EdgeDots, zoom_) + 2 * DeskPixels};
}

QRect PaperView::paperRect() const
{
    const QSize content = contentSize();
    const int paperWidth = content.width() - 2 * DeskPixels;
    // Centred when the widget is wider than the paper, but never closer to the left than the desk
    // margin; the top is always at DeskPixels.
    return {std::max(DeskPixels, (width() - paperWidth) / 2), DeskPixels, paperWidth, content.height() - 2 * DeskPixels};
}

void PaperView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    const QRect sheet = paperRect();
    painter.fillRect(sheet & event->rect(), Qt::white);
    if (paper_.isNull()) return;

    // Only the dots in view: the exposed part of the image, whole dots.
    const QPoint origin = sheet.topLeft() + QPoint(scaled(EdgeDots, zoom_), scaled(EdgeDots, zoom_));
    // The exposed part of the zoomed image; nothing is drawn when the exposed area only covers
    // desk or edge.
    const QRect target = QRect(origin, QSize(scaled(paper_.width(), zoom_), scaled(paper_.height(), zoom_))) & event->rect();
    if (target.isEmpty()) return;
    // Back from pixels to dots: left and top round down, right and bottom add one and are capped
    // at the image, so partly exposed dots are drawn whole. At 150 %, pixels 10 to 20 past the
    // origin give dots 6 to 14, drawn from pixel 9.
    const int left = (target.left() - origin.x()) * 100 / zoom_;
    const int top = (target.top() - origin.y()) * 100 / zoom_;
    const int right = std::min(paper_.width(), (target.right() - origin.x() + 1) * 100 / zoom_ + 1);
    const int bottom = std::min(paper_.height(), (target.bottom() - origin.y() + 1) * 100 / zoom_ + 1);
    const QRect source(left, top, right - left, bottom - top);
    const QRect drawn(origin + QPoint(scaled(source.left(), zoom_), scaled(source.top(), zoom_)),
                      QSize(scaled(source.width(), zoom_), scaled(source.height(), zoom_)));
    // Without smoothing, each dot stays a sharp block when enlarged.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(drawn, paper_, source);
}

// ---------------------------------------------------------------- placement

PreviewPlacement placePreview(const QRect& mainFrame, int menuBottom, const QSize& frameSize, int minWidth,
                              const QRect& available)
{
    // The preview is never taller than the screen, and its top follows the main window's but is
    // clamped so that the whole frame stays on screen.
    const QSize size(frameSize.width(), std::min(frameSize.height(), available.height()));
    const int lowestTop = available.bottom() + 1 - size.height();
    const int top = std::clamp(mainFrame.top(), available.top(), lowestTop);
    const auto beside = [&](int left) { return PreviewPlacement{mainFrame.topLeft(), QRect(QPoint(left, top), size)}; };
    // First choice is right of the main window, then left of it, each a WindowGap away and without
    // moving the main window.
    const int right = mainFrame.right() + 1 + WindowGap;
    if (right + size.width() <= available.right() + 1) return beside(right);
    const int left = mainFrame.left() - WindowGap - size.width();
    if (left >= available.left()) return beside(left);

    // The main window to the left edge, Pratinjau in the rest.
    const int rest = available.right() + 1 - (available.left() + mainFrame.width() + WindowGap);
    // The main window goes to the left edge, with its top kept on screen, and the preview takes
    // the full height of the rest. On a screen 1920 wide from 0 with a main window 1200 wide, rest
    // is 1920 - 1208 = 712.
    if (rest >= minWidth)
        return {QPoint(available.left(), std::clamp(mainFrame.top(), available.top(), available.bottom())),
                QRect(available.right() + 1 - rest, available.top(), rest, available.height())};

    // No room beside it: overlap the main window on the side with more room,
    // below its menus.
    const int roomRight = available.right() + 1 - (mainFrame.right() + 1);
    const int roomLeft = mainFrame.left() - available.left();
    // The overlap goes on the side with more room, against that screen edge, below the menus by
    // WindowGap; the main window stays where it is.
    const int x = roomRight >= roomLeft ? std::max(available.left(), available.right() + 1 - size.width()) : available.left();
    const int y = std::max(top, menuBottom + WindowGap);
    return {mainFrame.topLeft(), QRect(QPoint(x, y), size)};
}

// ---------------------------------------------------------------- the window

TFormPratinjau::TFormPratinjau(ReceiptSource screenReceipt, NumberSource nextNumber, QWidget* parent)
    : QWidget(parent, Qt::Window), screenReceipt_(std::move(screenReceipt)), nextNumber_(std::move(nextNumber))
{
    setObjectName(QStringLiteral("FormPratinjau"));
    setWindowTitle(QStringLiteral("Pratinjau"));
    // This window does not count among those whose closing ends the application, so a preview left
    // open does not keep it running.
    setAttribute(Qt::WA_QuitOnClose, false);

    cbZoom = new QComboBox(this);
    cbZoom->setObjectName(QStringLiteral("cbZoom"));
    for (int step : ZoomSteps) cbZoom->addItem(QStringLiteral("%1%").arg(step), step);
    cbZoom->setCurrentIndex(ZoomSteps.indexOf(100));

    cbLebarKertas = new QComboBox(this);
    cbLebarKertas->setObjectName(QStringLiteral("cbLebarKertas"));
    // Each item's data is a paper width in dots, read by paperDots() and matched by choosePaper().
    for (const Paper& paper : Papers) cbLebarKertas->addItem(paperLabel(paper), paper.dots);

    cbxDenganLogo = new QCheckBox(QStringLiteral("dengan logo"), this);
    cbxDenganLogo->setObjectName(QStringLiteral("cbxDenganLogo"));
    cbxDenganLogo->setToolTip(QStringLiteral("Logo di depan data, seperti \"Cetak Data (RAW) dengan Logo\""));

    btnSegarkan = new QPushButton(QStringLiteral("Segarkan"), this);
    btnSegarkan->setObjectName(QStringLiteral("btnSegarkan"));
    btnSimpanPng = new QPushButton(QStringLiteral("Simpan PNG…"), this);
    btnSimpanPng->setObjectName(QStringLiteral("btnSimpanPng"));

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);

    // Made without a parent; setWidget gives it to the scroll area, and widgetResizable lets it
    // grow to the viewport's width so paperRect can centre the paper.
    imgKertas = new PaperView;
    imgKertas->setObjectName(QStringLiteral("imgKertas"));
    scrollKertas = new QScrollArea(this);
    scrollKertas->setObjectName(QStringLiteral("scrollKertas"));
    scrollKertas->setWidget(imgKertas);
    scrollKertas->setWidgetResizable(true);

    lblPeringatan = new QLabel(this);
    lblPeringatan->setObjectName(QStringLiteral("lblPeringatan"));
    lstPeringatan = new QListWidget(this);
    lstPeringatan->setObjectName(QStringLiteral("lstPeringatan"));
    lstPeringatan->setWordWrap(true);
    lstPeringatan->setMinimumHeight(lstPeringatan->fontMetrics().lineSpacing() * 2 + 2 * lstPeringatan->frameWidth());

    // Single-shot and restarted by each start, so a burst of edits gives one refresh
    // RefreshDelayMs after the last one.
    tmrSegarkan = new QTimer(this);
    tmrSegarkan->setObjectName(QStringLiteral("tmrSegarkan"));
    tmrSegarkan->setSingleShot(true);
    tmrSegarkan->setInterval(RefreshDelayMs);

    auto* tools = new QHBoxLayout;
    tools->addWidget(new QLabel(QStringLiteral("Zoom:"), this));
    tools->addWidget(cbZoom);
    tools->addWidget(new QLabel(QStringLiteral("Kertas:"), this));
    tools->addWidget(cbLebarKertas);
    tools->addWidget(cbxDenganLogo);
    tools->addStretch();
    tools->addWidget(btnSegarkan);
    tools->addWidget(btnSimpanPng);
    // The cashier may give the warnings more room than the paper.
    auto* warningsBox = new QWidget(this);
    auto* warningsLayout = new QVBoxLayout(warningsBox);
    warningsLayout->setContentsMargins(0, 0, 0, 0);
    warningsLayout->addWidget(lblPeringatan);
    warningsLayout->addWidget(lstPeringatan, 1);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitPeringatan"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(scrollKertas);
    splitter->addWidget(warningsBox);
    // Extra height goes to the paper; the warnings keep the size the splitter gives them.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    const int warningsHeight = lblPeringatan->sizeHint().height()
                               + lstPeringatan->fontMetrics().lineSpacing() * WarningRows + 2 * lstPeringatan->frameWidth();
    splitter->setSizes({StartingHeight - warningsHeight, warningsHeight});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(lblStatus);
    layout->addWidget(splitter, 1);

    // A new zoom only rescales the image already rendered, whereas paper width, logo and
    // "Segarkan" render again.
    connect(cbZoom, &QComboBox::currentIndexChanged, this, [this] { imgKertas->setZoom(zoomPercent()); });
    connect(cbLebarKertas, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(cbxDenganLogo, &QCheckBox::toggled, this, [this] { refresh(); });
    connect(btnSegarkan, &QPushButton::clicked, this, [this] { refresh(); });
    connect(btnSimpanPng, &QPushButton::clicked, this, &TFormPratinjau::btnSimpanPngClick);
    connect(lstPeringatan, &QListWidget::itemClicked, this, &TFormPratinjau::lstPeringatanClick);
    // Activation covers choosing an item with the keyboard as well as with the mouse.
    connect(lstPeringatan, &QListWidget::itemActivated, this, &TFormPratinjau::lstPeringatanClick);
    connect(tmrSegarkan, &QTimer::timeout, this, [this] {
        // A hidden window only notes that its picture is out of date; showEvent refreshes it when
        // it comes back.
        if (isVisible()) refresh();
        else stale_ = true;
    });

    // 80 mm paper at 100 % fits across without scrolling sideways.
    const int paperWidth = PaperDots80mm + 2 * PaperView::EdgeDots + 2 * PaperView::DeskPixels;
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollKertas);
    const QMargins margins = layout->contentsMargins();
    // The width of the layout's hint, or more when 80 mm paper at 100 % plus scroll bar, frames
    // and margins needs more.
    const int width = std::max(sizeHint().width(), paperWidth + scrollBar + 2 * scrollKertas->frameWidth()
                                                       + margins.left() + margins.right());
    resize(width, StartingHeight);
}

int TFormPratinjau::zoomPercent() const { return cbZoom->currentData().toInt(); }
int TFormPratinjau::paperDots() const { return cbLebarKertas->currentData().toInt(); }

void TFormPratinjau::openAt(int paperDots, QWidget* mainWindow)
{
    // printerPaper_ is set before refresh, so the printer's own paper is not taken for a change.
    choosePaper(paperDots);
    // Placed only on the first opening with a main window; later openings keep wherever the
    // cashier left it.
    if (!placed_ && mainWindow) {
        placed_ = true;
        const QScreen* screen = mainWindow->screen();
        // With no screen, the window's own size at the origin serves as the available area.
        const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(), size());
        // The first time this frame is not known yet; it is taken to be as
        // wide and high as the main window's.
        const QSize frames = mainWindow->frameGeometry().size() - mainWindow->size();
        const auto* main = qobject_cast<const QMainWindow*>(mainWindow);
        const QWidget* menus = main ? main->menuWidget() : nullptr;
        // The global y of the bottom of the menu bar; without menus, the top of the main window's
        // client area.
        const int menuBottom = menus ? menus->mapToGlobal(QPoint(0, menus->height())).y() : mainWindow->geometry().top();
        const PreviewPlacement place = placePreview(mainWindow->frameGeometry(), menuBottom, size() + frames,
                                                    minimumSizeHint().width() + frames.width(), available);
        // A window's move() places its frame.
        if (place.mainTopLeft != mainWindow->frameGeometry().topLeft()) mainWindow->move(place.mainTopLeft);
        // resize takes the client size, so the frame is taken off the planned frame size.
        resize(place.frame.size() - frames);
        move(place.frame.topLeft());
    }
    // Refreshed before showing, so the window never opens on an old picture.
    refresh();
    show();
    raise();
    activateWindow();
}

void TFormPratinjau::scheduleRefresh() { tmrSegarkan->start(); }

void TFormPratinjau::watch(QWidget* window)
{
    // This window may be the watched one's child; its own controls are not watched.
    const auto outside = [this](const QObject* object) {
        // False when this window is the object or one of its parents, so the preview never reacts
        // to its own controls.
        for (; object; object = object->parent())
            if (object == this) return false;
        return true;
    };
    // Only the widgets and actions that exist at this call are connected.
    for (QPlainTextEdit* memo : window->findChildren<QPlainTextEdit*>())
        if (outside(memo)) connect(memo, &QPlainTextEdit::textChanged, this, &TFormPratinjau::scheduleRefresh);
    for (QCheckBox* box : window->findChildren<QCheckBox*>())
        if (outside(box)) connect(box, &QCheckBox::toggled, this, &TFormPratinjau::scheduleRefresh);
    for (QAction* action : window->findChildren<QAction*>())
        if (outside(action)) connect(action, &QAction::triggered, this, &TFormPratinjau::scheduleRefresh);
    // The filter lets a show or hide of the watched window itself schedule a refresh.
    window->installEventFilter(this);
}

bool TFormPratinjau::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) scheduleRefresh();
    // The base filter lets the event go on to the watched window.
    return QWidget::eventFilter(watched, event);
}

void TFormPratinjau::choosePaper(int paperDots)
{
    // Kept even when no listed paper has this width; the combo box then stays as it is.
    printerPaper_ = paperDots;
    const int index = cbLebarKertas->findData(paperDots);
    if (index < 0) return;
    // Without the blocker, the index change would start a refresh, also from inside refresh().
    const QSignalBlocker quiet(cbLebarKertas);
    cbLebarKertas->setCurrentIndex(index);
}

void TFormPratinjau::refresh()
{
    // A refresh now makes any pending timed one needless.
    tmrSegarkan->stop();
    stale_ = false;
    // The window shows what the print would do, failures included: a receipt
    // that cannot print shows why instead of a picture.
    QString status;
    std::vector<PreflightWarning> warnings;
    try {
        Receipt receipt = numbered(screenReceipt_(cbxDenganLogo->isChecked()));
        // Another printer, or its paper changed: show that paper; until
        // then the paper chosen here stays.
        if (receipt.profile.paperDots != printerPaper_) choosePaper(receipt.profile.paperDots);
        // The rendering follows the paper chosen here, not the printer's; the printer's paper only
        // moves the choice when it changes.
        receipt.profile.paperDots = paperDots();
        warnings = preflightWarnings(receipt);
        const RenderedReceipt rendered = renderPaper(receiptBytes(receipt), paperDots(), knownPrinterMemory(receipt.profile));
        paper_ = rendered.image;
        if (rendered.truncated)
            status = QStringLiteral("Struk terlalu panjang: hanya %1 titik pertama yang ditampilkan.").arg(MaxPaperLengthDots);
    } catch (const TolvaneError& e) {
        // A receipt that cannot print leaves an empty strip, and with no image "Simpan PNG…" is
        // disabled.
        paper_ = QImage();
        status = QStringLiteral("Struk ini tidak dapat dicetak: %1").arg(e.message());
    }
    lblStatus->setText(status);
    lblStatus->setVisible(!status.isEmpty());
    btnSimpanPng->setEnabled(!paper_.isNull());
    imgKertas->setPaper(paper_, paperDots());
    imgKertas->setZoom(zoomPercent());
    // The same warnings keep their items, so that a click that brings the
    // window back still lands on the item it was aimed at.
    if (warnings != warnings_ || lblPeringatan->text().isEmpty()) {
        warnings_ = std::move(warnings);
        showWarnings();
    }
}

Receipt TFormPratinjau::numbered(Receipt receipt)
{
    // A receipt without the number tag never starts a lookup; one that has it asks again on each
    // refresh, so the number follows its source.
    if (!showsReceiptNumber(receipt)) return receipt;
    lookUpNumber();
    // Until the first answer the tag shows as written.
    if (!number_) return receipt;
    // A failed read shows as a receipt that cannot print, through the catch in refresh().
    if (!number_->problem.isEmpty()) throw TolvaneError(number_->problem);
    return numberedReceipt(std::move(receipt), number_->number);
}

void TFormPratinjau::lookUpNumber()
{
    // One lookup at a time; every request made meanwhile folds into one more lookup after the
    // answer.
    if (lookingUp_) {
        lookAgain_ = true;
        return;
    }
    lookingUp_ = true;
    QPointer<TFormPratinjau> self(this);
    // The source is copied into the task, so the worker never touches the window; every exception
    // becomes problem text, and none leaves the pool's thread.
    QThreadPool::globalInstance()->start([self, source = nextNumber_] {
        NextNumber read;
        try {
            read.number = source();
        } catch (const TolvaneError& e) {
            read.problem = e.message();
        } catch (const std::bad_alloc& e) {
            read.problem = outOfMemoryMessage(e);
        } catch (const std::exception& e) {
            read.problem = QString::fromLocal8Bit(e.what());
        }
        // Back on the window's thread; the window may be gone by then.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, read] {
            if (self) self->numberRead(read);
        });
    });
}

void TFormPratinjau::numberRead(const NextNumber& read)
{
    lookingUp_ = false;
    // Only a changed answer refreshes; otherwise refresh would look up again, and each answer
    // would refresh once more, without end.
    const bool changed = number_ != read;
    number_ = read;
    // A request made during the lookup starts the next one now, before any refresh.
    if (std::exchange(lookAgain_, false)) lookUpNumber();
    if (!changed) return;
    if (isVisible()) refresh();
    else stale_ = true;
}

void TFormPratinjau::showWarnings()
{
    lstPeringatan->clear();
    for (const PreflightWarning& warning : warnings_) {
        auto* item = new QListWidgetItem(warningLine(warning), lstPeringatan);
        // The panel and line are kept in the item for lstPeringatanClick.
        item->setData(Qt::UserRole, warning.panel);
        item->setData(Qt::UserRole + 1, warning.line);
    }
    lblPeringatan->setText(warnings_.empty() ? QStringLiteral("Peringatan: tidak ada.")
                                             : QStringLiteral("Peringatan (%1), klik untuk menuju barisnya:")
                                                   .arg(warnings_.size()));
}

void TFormPratinjau::lstPeringatanClick(QListWidgetItem* item)
{
    const int panel = item->data(Qt::UserRole).toInt();
    const int line = item->data(Qt::UserRole + 1).toInt();
    // A warning with panel zero or less has no place to go, so a click on it does nothing.
    if (panel > 0) emit warningChosen(panel, line);
}

void TFormPratinjau::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Each return to this window shows the latest edits, even those the timer has not yet caught.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) refresh();
}

void TFormPratinjau::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (stale_) refresh();
}

void TFormPratinjau::btnSimpanPngClick()
{
    Dialogs::runCommand(this, [this] {
        const auto chosen = Dialogs::provider().saveFile(this, SavePngDialog);
        if (!chosen) return;
        // Saves the last image rendered, one pixel per dot, whatever the zoom; an image that
        // cannot be encoded is reported with the chosen file's name.
        const QByteArray png = paperPng(paper_);
        if (png.isEmpty())
            throw TolvaneError(QStringLiteral("Gambar pratinjau tidak dapat dibuat untuk \"%1\".").arg(fullName(*chosen)));
        writeWholeFile(*chosen, png);
    });
}
