#include "preview/escpos_renderer.h"

#include "preview/barcode_symbology.h"
#include "escpos/code_page.h"
#include "escpos.h"
#include "preview/preview_glyphs.h"
#include "escpos/qr_code.h"
#include "escpos/stored_logo.h"
#include "tolvane_error.h"

#include <QBuffer>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint8_t White = 255;
constexpr std::uint8_t Black = 0;
constexpr std::uint8_t CutGrey = 128;  // a cut is no ink; it shows in grey

// Printer defaults, as ESC @ leaves them.
constexpr int DefaultLineSpacing = 30;
constexpr int DefaultBarcodeHeight = 162;
constexpr int DefaultModuleWidth = BarcodeModuleWidthAtStart;
constexpr int TabStopCharacters = 8;
constexpr int HriGapDots = 4;         // between the bars and their digits
constexpr int CutMarginDots = 12;     // paper on each side of the cut line
constexpr int CutDashDots = 6;
constexpr int MaxBarcodeData = 255;
constexpr int WidestPrintArea = 65535;  // GS W's largest value: the whole paper
// A print of a stored graphic that neither the stream nor the program knows.
constexpr std::uint8_t PlaceholderGrey = 192;
constexpr std::uint8_t UnknownLogoGrey = 160;

// GS ( k: the QR code's cn, its functions (fn) and their values.
constexpr std::uint8_t QrSymbolType = 49;
constexpr std::uint8_t QrFnModel = 65;
constexpr std::uint8_t QrFnModuleSize = 67;
constexpr std::uint8_t QrFnLevel = 69;
constexpr std::uint8_t QrFnStore = 80;
constexpr std::uint8_t QrFnPrint = 81;
constexpr std::uint8_t QrModel2 = 50;
constexpr std::uint8_t QrLevelL = 48;  // L, M, Q, H: 48 to 51
constexpr int DefaultQrModuleSize = 3;
constexpr int MaxQrModuleSize = 16;

std::uint8_t byteAt(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

struct PrinterState {
    bool fontB = false;
    bool emphasised = false;
    int widthScale = 1;
    int heightScale = 1;
    int underline = 0;  // dots
    int characterSpacing = 0;
    int justification = 0;  // 0 left, 1 centre, 2 right
    int lineSpacing = DefaultLineSpacing;
    int barcodeHeight = DefaultBarcodeHeight;
    int moduleWidth = DefaultModuleWidth;
    int barcodeDigits = 0;  // bit 0 above, bit 1 below
    bool barcodeDigitsFontB = false;
    std::uint8_t codeTable = DefaultCharacterTable;
    int leftMargin = 0;                   // GS L, dots
    int printAreaWidth = WidestPrintArea;  // GS W, dots, clipped to the paper
    // QR code: model, dots per module, error correction and the stored data.
    std::uint8_t qrModel = QrModel2;
    int qrModuleSize = DefaultQrModuleSize;
    QrLevel qrLevel = QrLevel::L;
    QByteArray qrData;
};

// One character or bit image in the print buffer.
struct LineItem {
    const DotMask* mask = nullptr;          // a shared glyph or `picture`; none for a tab's gap
    std::shared_ptr<const DotMask> picture;  // a bit image's own dots
    bool emphasised = false;
    int widthScale = 1;
    int heightScale = 1;
    int width = 0;   // the cell, spacing included
    int height = 0;
    int underline = 0;
};

// A picture kept in the print buffer or the printer's memory. One the
// program only knows the size of prints as a grey box.
struct Graphic {
    DotMask dots;
    bool sizeOnly = false;
};

// The print area of a line: from LEFT, WIDTH dots, always on the paper.
struct PrintArea {
    int left;
    int width;
};

class PaperRenderer {
public:
    PaperRenderer(int paperWidth, const std::vector<StoredGraphic>& printerMemory);

    void run(std::string_view input);
    RenderedReceipt result();

private:
    struct Handler {
        std::string_view prefix;
        int parameters;  // fixed count, or -1 when the handler measures its own
        qsizetype (PaperRenderer::*handle)(std::string_view args);
    };
    static const Handler Handlers[];

    qsizetype command(std::string_view rest);

    // Paper
    bool reserve(int rows);
    std::uint8_t* row(int y) { return paper_.get() + std::size_t(y) * stride_; }
    void dot(int x, int y, std::uint8_t shade = Black);
    void fillRow(int y, int x0, int x1, std::uint8_t shade = Black);
    void drawMask(const DotMask& mask, int x0, int y0, bool emphasised = false, int widthScale = 1, int heightScale = 1,
                  int right = MaxPaperWidthDots);
    PrintArea printArea() const;
    int justifiedLeft(int contentWidth) const;

    // Print buffer
    void addItem(LineItem item);
    void addCharacter(std::uint8_t byte);
    void tab();
    void printLine(int feed);
    void drawText(const QByteArray& text, bool fontB, int y);

    // Commands
    qsizetype initialise(std::string_view);
    qsizetype printMode(std::string_view args);
    qsizetype underline(std::string_view args);
    qsizetype justify(std::string_view args);
    qsizetype lineSpacing(std::string_view args);
    qsizetype lineSpacingDefault(std::string_view);
    qsizetype characterSpacing(std::string_view args);
    qsizetype emphasis(std::string_view args);
    qsizetype fontSelect(std::string_view args);
    qsizetype feedLines(std::string_view args);
    qsizetype feedDots(std::string_view args);
    qsizetype tabPositions(std::string_view args);
    qsizetype lengthPrefixedFunction(std::string_view args);
    qsizetype characterSize(std::string_view args);
    qsizetype barcodeHeight(std::string_view args);
    qsizetype barcodeDigits(std::string_view args);
    qsizetype barcodeModuleWidth(std::string_view args);
    qsizetype barcodeDigitsFont(std::string_view args);
    qsizetype barcodePrint(std::string_view args);
    qsizetype bitImage(std::string_view args);
    qsizetype rasterImage(std::string_view args);
    qsizetype downloadImage(std::string_view args);
    qsizetype cut(std::string_view args);
    qsizetype codeTable(std::string_view args);
    qsizetype symbolFunction(std::string_view args);
    qsizetype graphicsFunction(std::string_view args);
    qsizetype graphicsLongFunction(std::string_view args);
    qsizetype defineNvBitImages(std::string_view args);
    qsizetype printNvBitImage(std::string_view args);
    qsizetype leftMargin(std::string_view args);
    qsizetype printAreaWidth(std::string_view args);

    void drawBarcode(int symbology, std::string_view data);
    void qrFunction(std::uint8_t fn, std::string_view parameters);
    void drawQr();
    void drawCut(bool partial, int feed);
    void graphics(std::uint8_t fn, std::string_view parameters);
    void printGraphic(const Graphic& graphic, int widthScale, int heightScale);
    void printPlaceholder(const QByteArray& label);

    const int width_;
    // The paper, grown with realloc (which moves large blocks by remapping
    // pages, not by copying them) and handed to the finished image as it is.
    struct FreeBuffer {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, FreeBuffer> paper_;
    const std::size_t stride_;  // bytes per row, a multiple of 4 as images want
    int rows_ = 0;              // rows allocated in paper_
    int y_ = 0;     // top of the next print line
    bool truncated_ = false;

    PrinterState state_;
    struct EncodedQr {
        QByteArray data;
        QrLevel level;
        std::optional<QrSymbol> symbol;
    };
    std::optional<EncodedQr> qrSymbol_;  // the last symbol encoded
    std::vector<LineItem> line_;
    int lineWidth_ = 0;
    // GS ( L: the graphic in the print buffer with its scale, and the NV
    // graphics by key code; FS q: the NV bit images, from number 1.
    struct BufferedGraphic {
        Graphic graphic;
        int widthScale;
        int heightScale;
    };
    std::optional<BufferedGraphic> bufferGraphic_;
    std::map<QByteArray, Graphic> nvGraphics_;
    std::vector<Graphic> nvBitImages_;
};

// The first WIDTH columns of DOTS.
DotMask cropped(const DotMask& dots, int width)
{
    if (width >= dots.width) return dots;
    DotMask part(width, dots.height);
    for (int y = 0; y < dots.height; ++y)
        std::copy_n(dots.dots.begin() + std::ptrdiff_t(y) * dots.width, width, part.dots.begin() + std::ptrdiff_t(y) * width);
    return part;
}

DotMask dotsOf(const TBitmapData& data)
{
    DotMask mask(data.Width, data.Height);
    std::transform(data.Dots.begin(), data.Dots.end(), mask.dots.begin(), [](std::uint8_t d) { return d ? 1 : 0; });
    return mask;
}

PaperRenderer::PaperRenderer(int paperWidth, const std::vector<StoredGraphic>& printerMemory)
    : width_(paperWidth), stride_((std::size_t(paperWidth) + 3) & ~std::size_t(3))
{
    for (const StoredGraphic& stored : printerMemory) {
        if (stored.dots && stored.dots->Width > 0 && stored.dots->Height > 0)
            nvGraphics_[stored.key] = Graphic{dotsOf(*stored.dots), false};
        else if (stored.width > 0 && stored.height > 0)
            nvGraphics_[stored.key] = Graphic{DotMask(stored.width, stored.height), true};
    }
}

const PaperRenderer::Handler PaperRenderer::Handlers[] = {
    {escpos::Initialise, 0, &PaperRenderer::initialise},
    {escpos::PrintModePrefix, 1, &PaperRenderer::printMode},
    {escpos::UnderlinePrefix, 1, &PaperRenderer::underline},
    {escpos::JustifyPrefix, 1, &PaperRenderer::justify},
    {escpos::LineSpacingPrefix, 1, &PaperRenderer::lineSpacing},
    {escpos::LineSpacingDefault, 0, &PaperRenderer::lineSpacingDefault},
    {escpos::CharacterSpacingPrefix, 1, &PaperRenderer::characterSpacing},
    {escpos::EmphasisPrefix, 1, &PaperRenderer::emphasis},
    {escpos::DoubleStrikePrefix, 1, &PaperRenderer::emphasis},
    {escpos::FontSelectPrefix, 1, &PaperRenderer::fontSelect},
    {escpos::FeedLinesPrefix, 1, &PaperRenderer::feedLines},
    {escpos::FeedDotsPrefix, 1, &PaperRenderer::feedDots},
    {escpos::TabPositionsPrefix, -1, &PaperRenderer::tabPositions},
    {escpos::EscFunctionPrefix, -1, &PaperRenderer::lengthPrefixedFunction},
    {escpos::BitImagePrefix, -1, &PaperRenderer::bitImage},
    {escpos::CharacterSizePrefix, 1, &PaperRenderer::characterSize},
    {escpos::BarcodeHeightPrefix, 1, &PaperRenderer::barcodeHeight},
    {escpos::BarcodeDigitsPrefix, 1, &PaperRenderer::barcodeDigits},
    {escpos::BarcodeModuleWidthPrefix, 1, &PaperRenderer::barcodeModuleWidth},
    {escpos::BarcodeDigitsFontPrefix, 1, &PaperRenderer::barcodeDigitsFont},
    {escpos::BarcodePrintPrefix, -1, &PaperRenderer::barcodePrint},
    {escpos::RasterImagePrefix, -1, &PaperRenderer::rasterImage},
    {escpos::QrFunctionPrefix, -1, &PaperRenderer::symbolFunction},
    {escpos::GraphicsFunctionPrefix, -1, &PaperRenderer::graphicsFunction},
    {escpos::GraphicsLongFunctionPrefix, -1, &PaperRenderer::graphicsLongFunction},
    {escpos::NvBitImageDefinePrefix, -1, &PaperRenderer::defineNvBitImages},
    {escpos::NvBitImagePrintPrefix, 2, &PaperRenderer::printNvBitImage},
    {escpos::LeftMarginPrefix, 2, &PaperRenderer::leftMargin},
    {escpos::PrintAreaWidthPrefix, 2, &PaperRenderer::printAreaWidth},
    {escpos::GsFunctionPrefix, -1, &PaperRenderer::lengthPrefixedFunction},
    {escpos::CodeTablePrefix, 1, &PaperRenderer::codeTable},
    {escpos::DownloadImagePrefix, -1, &PaperRenderer::downloadImage},
    {escpos::CutPrefix, -1, &PaperRenderer::cut},
};

void PaperRenderer::run(std::string_view input)
{
    std::size_t pos = 0;
    while (pos < input.size() && !truncated_) {
        const std::uint8_t byte = byteAt(input, pos);
        if (byte == escpos::Esc || byte == escpos::Gs || byte == escpos::Fs || byte == escpos::Dle) {
            pos += std::size_t(command(input.substr(pos)));
            continue;
        }
        ++pos;
        if (byte == escpos::LineFeed[0]) printLine(state_.lineSpacing);
        else if (byte == escpos::HorizontalTab[0]) tab();
        else if (byte >= 0x20) addCharacter(byte);
        // CR and the other control bytes print nothing.
    }
}

// Handles the command at the start of REST; returns the bytes it took.
// A command cut short by the end of the stream takes the rest.
qsizetype PaperRenderer::command(std::string_view rest)
{
    const auto size = qsizetype(rest.size());
    for (const Handler& handler : Handlers) {
        if (!rest.starts_with(handler.prefix)) continue;
        const auto prefix = qsizetype(handler.prefix.size());
        const std::string_view args = rest.substr(handler.prefix.size());
        if (handler.parameters < 0) return std::min(size, prefix + (this->*handler.handle)(args));
        if (qsizetype(args.size()) < handler.parameters) return size;
        (this->*handler.handle)(args);
        return prefix + handler.parameters;
    }
    for (const auto& neutral : escpos::PaperNeutralCommands)
        if (rest.starts_with(neutral.prefix))
            return std::min(size, qsizetype(neutral.prefix.size()) + neutral.parameterBytes);
    return std::min<qsizetype>(size, 2);  // an unknown command: the introducer and its letter
}

// ------------------------------------------------------------------- paper

// Makes rows 0..ROWS-1 exist; false (and the receipt truncated) past the
// longest paper drawn.
bool PaperRenderer::reserve(int rows)
{
    if (rows > MaxPaperLengthDots) {
        truncated_ = true;
        return false;
    }
    if (rows <= rows_) return true;
    constexpr int FirstRows = 1024;
    const int grown = std::min(std::max({rows, 2 * rows_, FirstRows}), MaxPaperLengthDots);
    void* bigger = std::realloc(paper_.get(), std::size_t(grown) * stride_);
    if (!bigger) throw std::bad_alloc();
    paper_.release();
    paper_.reset(static_cast<std::uint8_t*>(bigger));
    std::memset(row(rows_), White, std::size_t(grown - rows_) * stride_);
    rows_ = grown;
    return true;
}

void PaperRenderer::dot(int x, int y, std::uint8_t shade)
{
    if (x >= 0 && x < width_ && y >= 0 && y < rows_) row(y)[x] = shade;
}

// Dots X0 to X1 - 1 of row Y, as far as they lie on the paper.
void PaperRenderer::fillRow(int y, int x0, int x1, std::uint8_t shade)
{
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width_);
    if (y >= 0 && y < rows_ && x0 < x1) std::memset(row(y) + x0, shade, std::size_t(x1 - x0));
}

// The first inked dot of ROW at or after X (WIDTH when none), skipping white
// eight dots at a time: most of a glyph or picture is white.
int nextInk(const std::uint8_t* row, int x, int width)
{
    for (std::uint64_t eight = 0; x + 8 <= width; x += 8) {
        std::memcpy(&eight, row + x, 8);
        if (eight) break;
    }
    while (x < width && !row[x]) ++x;
    return x;
}

// Emphasis prints every dot a second time one dot to the right; enlarged
// characters repeat every dot across and down. Each run of dots is one fill.
// Dots at or right of RIGHT are dropped.
void PaperRenderer::drawMask(const DotMask& mask, int x0, int y0, bool emphasised, int widthScale, int heightScale,
                             int right)
{
    for (int y = 0; y < mask.height; ++y) {
        const std::uint8_t* source = mask.dots.data() + std::size_t(y) * std::size_t(mask.width);
        for (int start = nextInk(source, 0, mask.width); start < mask.width;) {
            int end = start;
            while (end < mask.width && source[end]) ++end;
            const int inkEnd = emphasised ? std::min(end + 1, mask.width) : end;
            for (int dy = 0; dy < heightScale; ++dy)
                fillRow(y0 + y * heightScale + dy, x0 + start * widthScale, std::min(right, x0 + inkEnd * widthScale));
            start = nextInk(source, end, mask.width);
        }
    }
}

// The margin and width as the printer clips them to the paper: a margin past
// the paper leaves one dot, a width past it ends at its edge.
PrintArea PaperRenderer::printArea() const
{
    const int left = std::min(state_.leftMargin, width_ - 1);
    return {left, std::clamp(state_.printAreaWidth, 1, width_ - left)};
}

int PaperRenderer::justifiedLeft(int contentWidth) const
{
    const PrintArea area = printArea();
    const int free = std::max(0, area.width - contentWidth);
    return area.left + (state_.justification == 1 ? free / 2 : state_.justification == 2 ? free : 0);
}

RenderedReceipt PaperRenderer::result()
{
    // Truncated paper runs to the very end of the longest paper.
    const int height = truncated_ ? MaxPaperLengthDots : std::clamp(y_, 1, MaxPaperLengthDots);
    reserve(height);
    // The image takes the paper over and frees it.
    QImage image(paper_.get(), width_, height, qsizetype(stride_), QImage::Format_Grayscale8,
                 [](void* paper) { std::free(paper); }, paper_.get());
    paper_.release();
    return {image, truncated_};
}

// ------------------------------------------------------------ print buffer

// A line longer than the paper goes on in the next line, as the printer wraps it.
void PaperRenderer::addItem(LineItem item)
{
    const int areaWidth = printArea().width;
    if (lineWidth_ + item.width > areaWidth && !line_.empty()) printLine(state_.lineSpacing);
    item.width = std::min(item.width, areaWidth);
    lineWidth_ += item.width;
    line_.push_back(std::move(item));
}

void PaperRenderer::addCharacter(std::uint8_t byte)
{
    const CellSize& cell = fontCell(state_.fontB);
    LineItem item;
    item.mask = &printerGlyph(byte, state_.fontB, state_.codeTable);
    item.emphasised = state_.emphasised;
    item.widthScale = state_.widthScale;
    item.heightScale = state_.heightScale;
    item.width = (cell.width + state_.characterSpacing) * state_.widthScale;
    item.height = cell.height * state_.heightScale;
    item.underline = state_.underline;
    addItem(std::move(item));
}

// Tab stops stand every eight characters; a tab past the paper is ignored.
void PaperRenderer::tab()
{
    const int interval = TabStopCharacters * fontCell(state_.fontB).width;
    const int next = (lineWidth_ / interval + 1) * interval;
    if (next > printArea().width) return;
    LineItem gap;
    gap.width = next - lineWidth_;
    addItem(std::move(gap));
}

// Prints the buffer, characters standing on a common bottom line, and feeds
// by FEED or by the height of the line when that is more.
void PaperRenderer::printLine(int feed)
{
    int height = 0;
    for (const LineItem& item : line_) height = std::max(height, item.height);
    const int advance = std::max(feed, height);
    if (!reserve(y_ + height) || y_ + advance > MaxPaperLengthDots) {
        truncated_ = true;
        return;
    }
    int x = justifiedLeft(lineWidth_);
    const int bottom = y_ + height;
    for (const LineItem& item : line_) {
        if (item.mask) drawMask(*item.mask, x, bottom - item.height, item.emphasised, item.widthScale, item.heightScale);
        for (int y = bottom - item.underline; y < bottom; ++y) fillRow(y, x, x + item.width);
        x += item.width;
    }
    line_.clear();
    lineWidth_ = 0;
    y_ += advance;
}

void PaperRenderer::drawText(const QByteArray& text, bool fontB, int y)
{
    const int cellWidth = fontCell(fontB).width;
    int x = justifiedLeft(int(text.size()) * cellWidth);
    for (char c : text) {
        drawMask(printerGlyph(std::uint8_t(c), fontB, state_.codeTable), x, y);
        x += cellWidth;
    }
}

// ---------------------------------------------------------------- commands

qsizetype PaperRenderer::initialise(std::string_view)
{
    state_ = PrinterState();
    bufferGraphic_.reset();  // the print buffer; the printer's memory stays
    line_.clear();
    lineWidth_ = 0;
    return 0;
}

qsizetype PaperRenderer::printMode(std::string_view args)
{
    const std::uint8_t n = byteAt(args, 0);
    state_.fontB = n & escpos::ModeSmallFont;
    state_.emphasised = n & escpos::ModeEmphasised;
    state_.heightScale = (n & escpos::ModeDoubleHeight) ? 2 : 1;
    state_.widthScale = (n & escpos::ModeDoubleWidth) ? 2 : 1;
    state_.underline = (n & escpos::ModeUnderline) ? 1 : 0;
    return 0;
}

// ESC - n: 0, 1 or 2 dots, also as the characters '0', '1', '2'.
qsizetype PaperRenderer::underline(std::string_view args)
{
    const std::uint8_t n = byteAt(args, 0);
    if (n <= 2 || (n >= '0' && n <= '2')) state_.underline = n & 0x03;
    return 0;
}

// Justification is taken at the beginning of a line only.
qsizetype PaperRenderer::justify(std::string_view args)
{
    const std::uint8_t n = byteAt(args, 0);
    if (line_.empty() && (n <= 2 || (n >= '0' && n <= '2'))) state_.justification = n & 0x03;
    return 0;
}

qsizetype PaperRenderer::lineSpacing(std::string_view args)
{
    state_.lineSpacing = byteAt(args, 0);
    return 0;
}

qsizetype PaperRenderer::lineSpacingDefault(std::string_view)
{
    state_.lineSpacing = DefaultLineSpacing;
    return 0;
}

qsizetype PaperRenderer::characterSpacing(std::string_view args)
{
    state_.characterSpacing = byteAt(args, 0);
    return 0;
}

qsizetype PaperRenderer::emphasis(std::string_view args)
{
    state_.emphasised = byteAt(args, 0) & 0x01;
    return 0;
}

qsizetype PaperRenderer::fontSelect(std::string_view args)
{
    state_.fontB = byteAt(args, 0) & 0x01;
    return 0;
}

qsizetype PaperRenderer::feedLines(std::string_view args)
{
    printLine(byteAt(args, 0) * state_.lineSpacing);
    return 0;
}

qsizetype PaperRenderer::feedDots(std::string_view args)
{
    printLine(byteAt(args, 0));
    return 0;
}

// ESC D n1 ... 00: the preview keeps the standard tab stops.
qsizetype PaperRenderer::tabPositions(std::string_view args)
{
    const auto end = args.find('\0');
    return end == std::string_view::npos ? qsizetype(args.size()) : qsizetype(end) + 1;
}

// ESC ( fn pL pH and GS ( fn pL pH: skipped by their length.
qsizetype PaperRenderer::lengthPrefixedFunction(std::string_view args)
{
    if (args.size() < 3) return qsizetype(args.size());
    return 3 + qsizetype(escpos::lowHighValue(byteAt(args, 1), byteAt(args, 2)));
}

qsizetype PaperRenderer::characterSize(std::string_view args)
{
    const std::uint8_t n = byteAt(args, 0);
    state_.widthScale = ((n >> 4) & 0x07) + 1;
    state_.heightScale = (n & 0x07) + 1;
    return 0;
}

qsizetype PaperRenderer::barcodeHeight(std::string_view args)
{
    if (const std::uint8_t n = byteAt(args, 0)) state_.barcodeHeight = n;
    return 0;
}

qsizetype PaperRenderer::barcodeDigits(std::string_view args)
{
    state_.barcodeDigits = byteAt(args, 0) & 0x03;
    return 0;
}

qsizetype PaperRenderer::barcodeModuleWidth(std::string_view args)
{
    const std::uint8_t n = byteAt(args, 0);
    if (n >= 1 && n <= 6) state_.moduleWidth = n;
    return 0;
}

qsizetype PaperRenderer::barcodeDigitsFont(std::string_view args)
{
    state_.barcodeDigitsFontB = byteAt(args, 0) & 0x01;
    return 0;
}

// GS k m d1..dk 00 (m 0-6) or GS k m n d1..dn (m 65-73). The printer prints
// a barcode only at the beginning of a line, and nothing for bad data.
qsizetype PaperRenderer::barcodePrint(std::string_view args)
{
    if (args.empty()) return 0;
    const std::uint8_t m = byteAt(args, 0);
    if (m <= 6) {
        const auto end = args.find('\0', 1);
        if (end == std::string_view::npos) return qsizetype(args.size());
        if (end - 1 <= MaxBarcodeData && line_.empty()) drawBarcode(m, args.substr(1, end - 1));
        return qsizetype(end) + 1;
    }
    if (m >= escpos::BarcodeLengthFormOffset && m <= escpos::BarcodeLengthFormOffset + 8) {
        if (args.size() < 2) return qsizetype(args.size());
        const std::size_t n = byteAt(args, 1);
        if (args.size() < 2 + n) return qsizetype(args.size());
        if (line_.empty()) drawBarcode(m - escpos::BarcodeLengthFormOffset, args.substr(2, n));
        return qsizetype(2 + n);
    }
    return 1;
}

// ESC t n: the character table of the text that follows; a table the
// printer does not have leaves the current one.
qsizetype PaperRenderer::codeTable(std::string_view args)
{
    if (const std::uint8_t n = byteAt(args, 0); isPrinterTable(n)) state_.codeTable = n;
    return 0;
}

// GS ( k pL pH cn fn ...: two-dimensional symbols, pL + 256 pH bytes from cn
// on. QR codes (cn 49) are drawn; the other symbols are skipped.
qsizetype PaperRenderer::symbolFunction(std::string_view args)
{
    if (args.size() < 2) return qsizetype(args.size());
    const qsizetype length = 2 + byteAt(args, 0) + 256 * qsizetype(byteAt(args, 1));
    if (qsizetype(args.size()) < length) return qsizetype(args.size());
    const std::string_view function = args.substr(2, std::size_t(length) - 2);
    if (function.size() >= 2 && byteAt(function, 0) == QrSymbolType) qrFunction(byteAt(function, 1), function.substr(2));
    return length;
}

// The QR functions: model (fn 65), module size 1-16 (fn 67), error
// correction L, M, Q, H (fn 69), store data (fn 80), print it (fn 81).
// Values out of range leave the setting as it was.
void PaperRenderer::qrFunction(std::uint8_t fn, std::string_view parameters)
{
    if (fn == QrFnPrint) {
        drawQr();
        return;
    }
    if (parameters.empty()) return;
    const std::uint8_t n = byteAt(parameters, 0);
    switch (fn) {
    case QrFnModel: state_.qrModel = n; break;
    case QrFnModuleSize:
        if (n >= 1 && n <= MaxQrModuleSize) state_.qrModuleSize = n;
        break;
    case QrFnLevel:
        if (n >= QrLevelL && n <= QrLevelL + 3) state_.qrLevel = QrLevel(n - QrLevelL);
        break;
    case QrFnStore: state_.qrData = QByteArray(parameters.data() + 1, qsizetype(parameters.size()) - 1); break;
    default: break;
    }
}

// The stored data as a model 2 symbol, at the beginning of a line, like the
// printer; nothing for other models, no data, data too long for a symbol or
// a symbol wider than the paper.
void PaperRenderer::drawQr()
{
    if (state_.qrModel != QrModel2 || !line_.empty()) return;
    // The same data printed again is not encoded again: a stream that prints
    // one large code many times costs no more than its bytes.
    if (!qrSymbol_ || qrSymbol_->data != state_.qrData || qrSymbol_->level != state_.qrLevel)
        qrSymbol_ = EncodedQr{state_.qrData, state_.qrLevel, encodeQrSymbol(state_.qrData, state_.qrLevel)};
    const auto& symbol = qrSymbol_->symbol;
    if (!symbol) return;
    const int module = state_.qrModuleSize;
    const int side = symbol->size * module;
    if (side > printArea().width || !reserve(y_ + side)) return;
    const int left = justifiedLeft(side);
    for (int y = 0; y < symbol->size; ++y)
        for (int x = 0; x < symbol->size; ++x)
            if (symbol->isDark(x, y))
                for (int row = 0; row < module; ++row) fillRow(y_ + y * module + row, left + x * module, left + (x + 1) * module);
    y_ += side;
}

void PaperRenderer::drawBarcode(int symbology, std::string_view data)
{
    const auto code = barcodeBars(std::uint8_t(symbology), data, state_.moduleWidth);
    if (!code || code->width() > printArea().width) return;
    const int digitsHeight = fontCell(state_.barcodeDigitsFontB).height + HriGapDots;
    const int above = (state_.barcodeDigits & 1) ? digitsHeight : 0;
    const int below = (state_.barcodeDigits & 2) ? digitsHeight : 0;
    const int total = above + state_.barcodeHeight + below;
    if (!reserve(y_ + total)) return;
    int x = justifiedLeft(code->width());
    bool bar = true;
    for (int run : code->runs) {
        if (bar)
            for (int y = y_ + above; y < y_ + above + state_.barcodeHeight; ++y) fillRow(y, x, x + run);
        x += run;
        bar = !bar;
    }
    if (above) drawText(code->text, state_.barcodeDigitsFontB, y_);
    if (below) drawText(code->text, state_.barcodeDigitsFontB, y_ + above + state_.barcodeHeight + HriGapDots);
    y_ += total;
}

// ESC * m nL nH d...: a bit image in the print buffer. 8-dot modes (0, 1)
// take one byte per column, each bit three dots high; 24-dot modes (32, 33)
// three bytes. Single density doubles every column. Columns past the paper
// are dropped.
qsizetype PaperRenderer::bitImage(std::string_view args)
{
    if (args.size() < 3) return qsizetype(args.size());
    const std::uint8_t m = byteAt(args, 0);
    const int columns = escpos::lowHighValue(byteAt(args, 1), byteAt(args, 2));
    const bool eightDot = m == escpos::BitImageMode8DotSingle || m == escpos::BitImageMode8DotDouble;
    const bool singleDensity = m == escpos::BitImageMode8DotSingle || m == escpos::BitImageMode24DotSingle;
    if (!eightDot && m != escpos::BitImageMode24DotSingle && m != escpos::BitImageMode24DotDouble) return 1;
    const int bytesPerColumn = eightDot ? 1 : 3;
    const int dotsPerBit = eightDot ? 3 : 1;
    const int dotsPerColumn = singleDensity ? 2 : 1;
    const qsizetype length = 3 + qsizetype(columns) * bytesPerColumn;
    if (qsizetype(args.size()) < length) return qsizetype(args.size());

    const int shown = std::min(columns * dotsPerColumn, printArea().width - lineWidth_);
    if (shown <= 0) return length;
    auto mask = std::make_shared<DotMask>(shown, 24);
    for (int x = 0; x < shown; ++x) {
        const std::size_t column = 3 + std::size_t(x / dotsPerColumn) * std::size_t(bytesPerColumn);
        for (int bit = 0; bit < 8 * bytesPerColumn; ++bit)
            if (byteAt(args, column + std::size_t(bit / 8)) & (0x80 >> (bit % 8)))
                for (int d = 0; d < dotsPerBit; ++d) mask->set(x, bit * dotsPerBit + d);
    }
    LineItem item;
    item.width = shown;
    item.height = 24;
    item.mask = mask.get();
    item.picture = std::move(mask);
    addItem(std::move(item));
    return length;
}

// Raster data, ROWBYTES bytes a row, most significant bit leftmost.
DotMask rasterDots(std::string_view data, int rowBytes, int rows)
{
    DotMask mask(rowBytes * 8, rows);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < mask.width; ++x)
            if (byteAt(data, std::size_t(y) * std::size_t(rowBytes) + std::size_t(x / 8)) & (0x80 >> (x % 8))) mask.set(x, y);
    return mask;
}

// GS v 0 m xL xH yL yH d...: a raster image, printed at once after the buffer.
qsizetype PaperRenderer::rasterImage(std::string_view args)
{
    if (args.size() < 5) return qsizetype(args.size());
    const std::uint8_t m = byteAt(args, 0) & 0x03;
    const int rowBytes = escpos::lowHighValue(byteAt(args, 1), byteAt(args, 2));
    const int rows = escpos::lowHighValue(byteAt(args, 3), byteAt(args, 4));
    const qsizetype length = 5 + qsizetype(rowBytes) * rows;
    if (qsizetype(args.size()) < length) return qsizetype(args.size());
    printGraphic(Graphic{rasterDots(args.substr(5), rowBytes, rows)}, (m & 1) ? 2 : 1, (m & 2) ? 2 : 1);
    return length;
}

// A picture printed on its own, after what the buffer holds, justified in
// the print area; what lies past the area is dropped.
void PaperRenderer::printGraphic(const Graphic& graphic, int widthScale, int heightScale)
{
    if (!line_.empty()) printLine(state_.lineSpacing);
    const DotMask& dots = graphic.dots;
    const int shown = std::min(dots.width * widthScale, printArea().width);
    const int height = dots.height * heightScale;
    if (!reserve(y_ + height)) return;
    const int left = justifiedLeft(shown);
    if (graphic.sizeOnly)
        for (int y = y_; y < y_ + height; ++y) fillRow(y, left, left + shown, UnknownLogoGrey);
    else
        drawMask(dots, left, y_, false, widthScale, heightScale, left + shown);
    y_ += height;
}

// A light grey line that names what the printer would print from its memory.
void PaperRenderer::printPlaceholder(const QByteArray& label)
{
    if (!line_.empty()) printLine(state_.lineSpacing);
    const CellSize& cell = fontCell(false);
    if (!reserve(y_ + cell.height)) return;
    const int width = std::min(int(label.size()) * cell.width, printArea().width);
    const int left = justifiedLeft(width);
    for (int y = y_; y < y_ + cell.height; ++y) fillRow(y, left, left + width, PlaceholderGrey);
    int x = left;
    for (char c : label) {
        drawMask(printerGlyph(std::uint8_t(c), false), x, y_, false, 1, 1, left + width);
        x += cell.width;
    }
    y_ += cell.height;
}

// GS ( L pL pH m fn ...: graphics, pL + 256 pH bytes from m on.
qsizetype PaperRenderer::graphicsFunction(std::string_view args)
{
    if (args.size() < 2) return qsizetype(args.size());
    const qsizetype length = 2 + escpos::lowHighValue(byteAt(args, 0), byteAt(args, 1));
    if (qsizetype(args.size()) < length) return qsizetype(args.size());
    const std::string_view body = args.substr(2, std::size_t(length) - 2);
    if (body.size() >= 2 && byteAt(body, 0) == escpos::GraphicsM) graphics(byteAt(body, 1), body.substr(2));
    return length;
}

// GS 8 L p1 p2 p3 p4 m fn ...: the same with a four-byte length.
qsizetype PaperRenderer::graphicsLongFunction(std::string_view args)
{
    if (args.size() < 4) return qsizetype(args.size());
    std::uint64_t bodyLength = 0;
    for (int i = 3; i >= 0; --i) bodyLength = bodyLength * 256 + byteAt(args, std::size_t(i));
    if (args.size() - 4 < bodyLength) return qsizetype(args.size());
    const std::string_view body = args.substr(4, std::size_t(bodyLength));
    if (body.size() >= 2 && byteAt(body, 0) == escpos::GraphicsM) graphics(byteAt(body, 1), body.substr(2));
    return 4 + qsizetype(bodyLength);
}

namespace graphics {
bool isScale(std::uint8_t n) { return n == 1 || n == 2; }
bool isKeyCode(std::uint8_t c) { return c >= 32 && c <= 126; }
// Raster data of WIDTH x HEIGHT dots: its size in bytes.
std::size_t rasterBytes(int width, int height) { return std::size_t((width + 7) / 8) * std::size_t(height); }
}  // namespace graphics

// The graphics functions the preview draws: store (fn 112) and print (fn 50,
// also 2) the buffer's graphic; define (fn 67), print (fn 69) and delete (fn
// 65 all, fn 66 one) NV graphics. Only colour 1 is drawn; a function with
// values out of range changes nothing.
void PaperRenderer::graphics(std::uint8_t fn, std::string_view p)
{
    using namespace graphics;
    auto key = [&](std::size_t at) { return QByteArray(p.data() + at, 2); };
    switch (fn) {
    case escpos::GraphicsFnStoreBuffered: {
        if (p.size() < 8) return;
        const std::uint8_t bx = byteAt(p, 1), by = byteAt(p, 2);
        const int width = escpos::lowHighValue(byteAt(p, 4), byteAt(p, 5));
        const int height = escpos::lowHighValue(byteAt(p, 6), byteAt(p, 7));
        if (byteAt(p, 0) != escpos::GraphicsMonochrome || byteAt(p, 3) != escpos::GraphicsColour1 || !isScale(bx)
            || !isScale(by) || width == 0 || height == 0 || p.size() - 8 < rasterBytes(width, height))
            return;
        // The last byte of a row may hold fewer dots than eight.
        bufferGraphic_ = BufferedGraphic{Graphic{cropped(rasterDots(p.substr(8), (width + 7) / 8, height), width)}, bx, by};
        return;
    }
    case escpos::GraphicsFnPrintBuffered:
    case 2:
        if (bufferGraphic_) printGraphic(bufferGraphic_->graphic, bufferGraphic_->widthScale, bufferGraphic_->heightScale);
        return;
    case escpos::GraphicsFnDefineNv: {
        if (p.size() < 8 || byteAt(p, 0) != escpos::GraphicsMonochrome || !isKeyCode(byteAt(p, 1)) || !isKeyCode(byteAt(p, 2)))
            return;
        int colours = byteAt(p, 3);
        const int width = escpos::lowHighValue(byteAt(p, 4), byteAt(p, 5));
        const int height = escpos::lowHighValue(byteAt(p, 6), byteAt(p, 7));
        if (width == 0 || height == 0) return;
        const std::size_t size = rasterBytes(width, height);
        for (std::size_t at = 8; colours-- > 0 && p.size() >= at + 1 + size; at += 1 + size)
            if (byteAt(p, at) == escpos::GraphicsColour1) {
                nvGraphics_[key(1)] = Graphic{cropped(rasterDots(p.substr(at + 1), (width + 7) / 8, height), width)};
                return;
            }
        return;
    }
    case escpos::GraphicsFnPrintNv: {
        if (p.size() < 4 || !isScale(byteAt(p, 2)) || !isScale(byteAt(p, 3))) return;
        const auto found = nvGraphics_.find(key(0));
        if (found == nvGraphics_.end()) printPlaceholder("logo tersimpan " + key(0));
        else printGraphic(found->second, byteAt(p, 2), byteAt(p, 3));
        return;
    }
    case escpos::GraphicsFnDeleteAllNv:
        if (p == std::string_view("CLR")) nvGraphics_.clear();
        return;
    case escpos::GraphicsFnDeleteNv:
        if (p.size() >= 2) nvGraphics_.erase(key(0));
        return;
    default: return;
    }
}

// FS q n [xL xH yL yH d...]n: N bit images replace all the stored ones. Each
// is x * 8 dots wide and y * 8 high, its data column by column, top first.
qsizetype PaperRenderer::defineNvBitImages(std::string_view args)
{
    if (args.empty()) return 0;
    const int count = byteAt(args, 0);
    std::vector<Graphic> images;
    std::size_t at = 1;
    for (int i = 0; i < count; ++i) {
        if (args.size() < at + 4) return qsizetype(args.size());
        const int xBytes = escpos::lowHighValue(byteAt(args, at), byteAt(args, at + 1));
        const int yBytes = escpos::lowHighValue(byteAt(args, at + 2), byteAt(args, at + 3));
        const std::size_t size = std::size_t(xBytes) * std::size_t(yBytes) * 8;
        at += 4;
        if (args.size() - at < size) return qsizetype(args.size());
        DotMask dots(xBytes * 8, yBytes * 8);
        for (int x = 0; x < dots.width; ++x)
            for (int y = 0; y < dots.height; ++y)
                if (byteAt(args, at + std::size_t(x) * std::size_t(yBytes) + std::size_t(y / 8)) & (0x80 >> (y % 8)))
                    dots.set(x, y);
        images.push_back(Graphic{std::move(dots)});
        at += size;
    }
    nvBitImages_ = std::move(images);
    return qsizetype(at);
}

// FS p n m: NV bit image N, doubled across (m bit 0) and down (bit 1).
qsizetype PaperRenderer::printNvBitImage(std::string_view args)
{
    const std::uint8_t n = byteAt(args, 0);
    const std::uint8_t m = byteAt(args, 1);
    if (m > 3 && (m < '0' || m > '3')) return 0;
    if (n >= 1 && n <= nvBitImages_.size()) printGraphic(nvBitImages_[n - 1], (m & 1) ? 2 : 1, (m & 2) ? 2 : 1);
    else printPlaceholder("logo tersimpan " + QByteArray::number(n));
    return 0;
}

// GS L and GS W take effect at the beginning of a line, as justification does.
qsizetype PaperRenderer::leftMargin(std::string_view args)
{
    if (line_.empty()) state_.leftMargin = escpos::lowHighValue(byteAt(args, 0), byteAt(args, 1));
    return 0;
}

qsizetype PaperRenderer::printAreaWidth(std::string_view args)
{
    if (line_.empty()) state_.printAreaWidth = escpos::lowHighValue(byteAt(args, 0), byteAt(args, 1));
    return 0;
}

// GS * x y d...: an image stored in the printer; it takes x × y × 8 bytes.
qsizetype PaperRenderer::downloadImage(std::string_view args)
{
    if (args.size() < 2) return qsizetype(args.size());
    return 2 + qsizetype(byteAt(args, 0)) * byteAt(args, 1) * 8;
}

// GS V m [n]: a full or partial cut at once, or after feeding n dots.
qsizetype PaperRenderer::cut(std::string_view args)
{
    using namespace escpos;
    if (args.empty()) return 0;
    const std::uint8_t m = byteAt(args, 0);
    if (m == CutFull || m == CutPartial || m == CutFullCharacter || m == CutPartialCharacter) {
        drawCut(m & 1, 0);
        return 1;
    }
    if (m == CutFullAfterFeed || m == CutPartialAfterFeed || m == CutFullAfterFeedToPosition
        || m == CutPartialAfterFeedToPosition || m == CutFullAfterFeedBeyond || m == CutPartialAfterFeedBeyond) {
        if (args.size() < 2) return qsizetype(args.size());
        drawCut(!(m & 1), byteAt(args, 1));
        return 2;
    }
    return 1;
}

// A dashed grey line across the paper; a partial cut leaves the middle whole.
void PaperRenderer::drawCut(bool partial, int feed)
{
    const int lineY = y_ + feed + CutMarginDots;
    if (!reserve(lineY + 2 + CutMarginDots)) return;
    for (int x = 0; x < width_; ++x) {
        const bool dash = (x / CutDashDots) % 2 == 0;
        const bool hinge = partial && std::abs(x - width_ / 2) < 2 * CutDashDots;
        if (dash && !hinge) {
            dot(x, lineY, CutGrey);
            dot(x, lineY + 1, CutGrey);
        }
    }
    y_ = lineY + 2 + CutMarginDots;
}

}  // namespace

std::vector<StoredGraphic> knownPrinterMemory(const PrintProfile& profile)
{
    const StoredLogo& logo = profile.storedLogo;
    if (logo.key.size() != 2) return {};
    StoredGraphic graphic{logo.key.toLatin1(), logo.size.width(), logo.size.height(), std::nullopt};
    if (storedLogoMatches(logo, logo.path)) {
        try {
            graphic.dots = dotMask(loadPicture(logo.path));
        } catch (const TolvaneError&) {
            // Unreadable after all: its size will do.
        }
    }
    return {graphic};
}

RenderedReceipt renderPaper(QByteArrayView bytes, int paperWidthDots, const std::vector<StoredGraphic>& printerMemory)
{
    if (paperWidthDots < 1 || paperWidthDots > MaxPaperWidthDots)
        throw TolvaneError(QStringLiteral("Lebar kertas %1 titik tidak didukung (1 sampai %2)")
                               .arg(paperWidthDots)
                               .arg(MaxPaperWidthDots));
    PaperRenderer renderer(paperWidthDots, printerMemory);
    renderer.run(std::string_view(bytes.data(), std::size_t(bytes.size())));
    return renderer.result();
}

QByteArray paperPng(const QImage& paper)
{
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !paper.save(&buffer, "PNG")) return {};
    return png;
}

