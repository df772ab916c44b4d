/*
 * Renders a table report as an A4 PDF, in memory or into a file. Layout first turns the report
 * into a flat list of blocks, measured on the same device that will be painted;
 * generatePdfDocument then walks the list, opens a new page when a block does not fit, and has
 * Painter draw it at its place. Painter relies on the heights, fonts and column positions of
 * Layout, so a change to how a block is measured needs the same change where it is drawn. The
 * report header and the column headings are ordinary blocks and are not repeated when a page
 * breaks; the page number is drawn apart from the list.
 */
#include "shared/reports/pdf/report/pdf_report.h"

#include <algorithm>
#include <numeric>

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "shared/exceptions/app_exception.h"
#include "shared/utils/assets_path.h"
#include "utilvano/extensions/date_time_extension.h"

namespace {

constexpr double kMargin = 32;
constexpr double kHeaderHeight = 90;
constexpr double kHeaderArea = 75;  // the band less its empty lowest 15 points
constexpr double kInset = 2;
constexpr double kFooterGap = 8;
const QColor kShade(224, 224, 224);
// A logo beyond this many pixels is not decoded: the spacer stands in.
constexpr qint64 kMaxLogoPixels = 4096LL * 4096LL;

Qt::Alignment toQt(ReportAlignment a)
{
    switch (a) {
    case ReportAlignment::topLeft: return Qt::AlignTop | Qt::AlignLeft;
    case ReportAlignment::topCenter: return Qt::AlignTop | Qt::AlignHCenter;
    case ReportAlignment::topRight: return Qt::AlignTop | Qt::AlignRight;
    case ReportAlignment::centerLeft: return Qt::AlignVCenter | Qt::AlignLeft;
    case ReportAlignment::center: return Qt::AlignCenter;
    case ReportAlignment::centerRight: return Qt::AlignVCenter | Qt::AlignRight;
    case ReportAlignment::bottomLeft: return Qt::AlignBottom | Qt::AlignLeft;
    case ReportAlignment::bottomCenter: return Qt::AlignBottom | Qt::AlignHCenter;
    case ReportAlignment::bottomRight: return Qt::AlignBottom | Qt::AlignRight;
    }
    return Qt::AlignVCenter | Qt::AlignLeft;
}

// Gives no image for a logo that is absent, empty, unreadable or too large, so a bad logo costs
// the header its picture but not the report.
std::optional<QImage> decodeLogo(const std::optional<QByteArray>& bytes)
{
    if (!bytes || bytes->isEmpty()) return std::nullopt;
    QBuffer buffer;
    buffer.setData(*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The size is asked for before the pixels are decoded, so an oversized picture is turned down
    // without the memory for it. The product is taken in 64 bits because two int sides can
    // overflow; 4096 by 4096 still passes.
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxLogoPixels) return std::nullopt;
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

// A full-width strip of the page, its height measured in advance. It goes to the next page whole
// and is not split.
struct Block {
    enum class Kind { header, filter, gap, heading, data, totals, groupBox, banner, observation };
    Kind kind;
    double height = 0;
    std::vector<QString> cells;  // row texts; the filter's label and value; the box's text
    bool shaded = false;
    // Set when a text of the block needs more than one line. Painter must then use the same
    // wrapping flags as the measurement, or the text would not fit the height.
    bool wrapped = false;
    // Points into the report, which must outlive the block.
    const PdfReportTableGroup* group = nullptr;  // the group box's own heading lines
};

// Filled by position in Layout's constructor, so the order of the fields must match the list
// there.
struct Fonts {
    QFont cell, cellBold, ten, tenBold, eight, twelve, sixteenBold;
};

QFont font(const QString& family, double size, bool bold)
{
    QFont f(family);
    f.setPointSizeF(size);
    f.setBold(bold);
    f.setKerning(false);
    return f;
}

class Layout {
public:
    // Shares the width among the columns by flex: 500 points with flex 2, 1, 2 give widths of 200,
    // 100, 200 starting at 0, 200, 300. A negative flex counts as 0, and a sum of 0 leaves the
    // columns without width instead of dividing by zero.
    Layout(const PdfReport& report, QPaintDevice* device, double width)
        : report_(report), device_(device), width_(width)
    {
        const QString family = PdfReport::fontFamily();
        fonts_ = {font(family, 8, false), font(family, 8, true),   font(family, 10, false), font(family, 10, true),
                  font(family, 8, false), font(family, 12, false), font(family, 16, true)};
        const int flexSum = std::accumulate(report.columns.begin(), report.columns.end(), 0,
                                            [](int s, const ReportColumn& c) { return s + std::max(0, c.flex); });
        double x = 0;
        for (const auto& c : report.columns) {
            const double w = flexSum > 0 ? width * std::max(0, c.flex) / flexSum : 0;
            columnX_.push_back(x);
            columnW_.push_back(w);
            x += w;
        }
    }

    std::vector<Block> build() const
    {
        std::vector<Block> out;
        out.push_back({Block::Kind::header, kHeaderHeight, {}});
        const QFontMetricsF fm10(fonts_.ten, device_);
        for (const auto& f : report_.filters) {
            Block b{Block::Kind::filter, 0, {f.label, f.value}};
            // Painter finds the value's left edge with this same measurement, trailing space
            // included; if the two differed, the value would wrap at another width than the one
            // measured here.
            const double labelW = QFontMetricsF(fonts_.tenBold, device_).horizontalAdvance(f.label + u' ');
            b.height = textHeight(fonts_.ten, std::max(1.0, width_ - labelW), f.value, &b.wrapped);
            out.push_back(std::move(b));
        }
        out.push_back({Block::Kind::gap, 4, {}});
        const auto& cols = report_.columns;
        ReportTotals overall(cols);
        if (!report_.groups) {
            out.push_back(row(Block::Kind::heading, titles(), false));
            for (std::size_t r = 0; r < report_.rows.count; ++r) {
                const std::vector<QVariant> raw = report_.rows.row(r);
                overall.add(cols, raw);
                out.push_back(row(Block::Kind::data, cellTexts(raw), r % 2 == 0));
            }
            if (overall.hasValue()) out.push_back(row(Block::Kind::totals, overall.pdfTexts(cols), false));
        } else {
            for (const auto& g : *report_.groups) {
                Block box{Block::Kind::groupBox, 0, {g.header}};
                // Heading lines do not wrap, so the height is a plain product: three lines of 12
                // points make 36, plus 4 of inset, 40.
                if (!g.headingLines.empty()) {
                    box.group = &g;
                    box.height = double(g.headingLines.size()) * fm10.height() + 2 * kInset;
                } else {
                    box.height = textHeight(fonts_.ten, width_ - 2 * kInset, g.header, &box.wrapped) + 2 * kInset;
                }
                out.push_back(std::move(box));
                out.push_back(row(Block::Kind::heading, titles(), false));
                ReportTotals group(cols);
                for (std::size_t r = 0; r < g.rows.size(); ++r) {
                    group.add(cols, g.rows[r]);
                    // r counts within the group, so the shading starts anew with a shaded row in
                    // each group.
                    out.push_back(row(Block::Kind::data, cellTexts(g.rows[r]), r % 2 == 0));
                }
                if (group.hasValue()) out.push_back(row(Block::Kind::totals, group.pdfTexts(cols), false));
                // The grand total is fed from the group's totals, so the rows are not added to it
                // a second time.
                overall.merge(group);
                out.push_back({Block::Kind::gap, 10, {}});
            }
            if (overall.hasValue()) {
                out.push_back({Block::Kind::banner, fm10.height() + 2 * kInset, {QStringLiteral("TOTAIS")}});
                out.push_back(row(Block::Kind::heading, titles(), false));
                out.push_back(row(Block::Kind::totals, overall.pdfTexts(cols), false));
            }
        }
        if (!report_.observation.isEmpty()) {
            Block b{Block::Kind::observation, 0, {report_.observation}};
            // The text wraps 20 points short of the full width and 20 points stay free under it;
            // Painter takes off the same amounts.
            b.height = textHeight(fonts_.ten, std::max(1.0, width_ - 20), report_.observation, &b.wrapped) + 20;
            out.push_back(std::move(b));
        }
        return out;
    }

    const Fonts& fonts() const { return fonts_; }
    const std::vector<double>& columnX() const { return columnX_; }
    const std::vector<double>& columnW() const { return columnW_; }

private:
    std::vector<QString> titles() const
    {
        std::vector<QString> t;
        for (const auto& c : report_.columns) t.push_back(c.title);
        return t;
    }

    // Returns one text per column whatever the row holds: missing values leave empty cells and
    // surplus ones are dropped.
    std::vector<QString> cellTexts(const std::vector<QVariant>& raw) const
    {
        std::vector<QString> t(report_.columns.size());
        for (std::size_t i = 0; i < t.size() && i < raw.size(); ++i) t[i] = report_.columns[i].cellText(raw[i]);
        return t;
    }

    // Height of `text` in `width`; one line unless it is wider or holds line breaks.
    double textHeight(const QFont& f, double width, const QString& text, bool* wrapped) const
    {
        // The flag is raised but not lowered, so a row can pass one through its cells and learn
        // whether one of them wrapped.
        const QFontMetricsF fm(f, device_);
        if (!text.contains(u'\n') && fm.horizontalAdvance(text) <= width) return fm.height();
        *wrapped = true;
        // The huge height leaves the text unlimited downwards; wrapping anywhere breaks even a
        // word longer than the column.
        return fm.boundingRect(QRectF(0, 0, width, 1e9), Qt::TextWordWrap | Qt::TextWrapAnywhere, text).height();
    }

    // The tallest cell sets the height, with one line as the floor so that a row of empty cells
    // keeps its size; a text 27 points high makes a row of 31 with the insets. Data is measured in
    // the regular font and the other kinds in bold, a choice tableRow repeats.
    Block row(Block::Kind kind, std::vector<QString> cells, bool shaded) const
    {
        Block b{kind, 0, std::move(cells), shaded};
        const QFont& f = kind == Block::Kind::data ? fonts_.cell : fonts_.cellBold;
        double h = QFontMetricsF(f, device_).height();
        for (std::size_t i = 0; i < b.cells.size() && i < columnW_.size(); ++i)
            if (!b.cells[i].isEmpty()) h = std::max(h, textHeight(f, std::max(1.0, columnW_[i] - 2 * kInset), b.cells[i], &b.wrapped));
        b.height = h + 2 * kInset;
        return b;
    }

    const PdfReport& report_;
    QPaintDevice* device_;
    double width_;
    Fonts fonts_;
    std::vector<double> columnX_, columnW_;
};

class Painter {
public:
    Painter(const PdfReport& report, const Layout& layout, QPainter& p, double width, const QDateTime& now)
        : report_(report), layout_(layout), p_(p), width_(width), now_(now)
    {
    }

    // height is the room given on the page. It is below b.height only for a block taller than a
    // whole page body, which is clipped there and not continued.
    void paint(const Block& b, double y, double height)
    {
        const bool cut = height < b.height;
        if (cut) {
            p_.save();
            // One point beyond the box on each side, because a border is centred on the edge and
            // half its width falls outside.
            p_.setClipRect(QRectF(-1, y - 1, width_ + 2, height + 2));
        }
        const Fonts& f = layout_.fonts();
        switch (b.kind) {
        case Block::Kind::header: header(y); break;
        case Block::Kind::filter: {
            p_.setFont(f.tenBold);
            const QString label = b.cells[0] + u' ';
            p_.drawText(QRectF(0, y, width_, b.height), Qt::AlignLeft | Qt::AlignTop, label);
            const double x = QFontMetricsF(f.tenBold, p_.device()).horizontalAdvance(label);
            p_.setFont(f.ten);
            p_.drawText(QRectF(x, y, width_ - x, b.height), Qt::AlignLeft | Qt::AlignTop | (b.wrapped ? Qt::TextWordWrap | Qt::TextWrapAnywhere : 0),
                        b.cells[1]);
            break;
        }
        case Block::Kind::gap: break;
        case Block::Kind::heading:
        case Block::Kind::data:
        case Block::Kind::totals: tableRow(b, y, height); break;
        case Block::Kind::groupBox:
            if (b.group) {
                headingLines(*b.group, y);
                p_.drawRect(QRectF(0, y, width_, std::min(height, b.height)));
                break;
            }
            p_.setFont(f.ten);
            p_.drawText(QRectF(kInset, y + kInset, width_ - 2 * kInset, b.height - 2 * kInset),
                        Qt::AlignLeft | Qt::AlignVCenter | (b.wrapped ? Qt::TextWordWrap | Qt::TextWrapAnywhere : 0), b.cells[0]);
            p_.drawRect(QRectF(0, y, width_, std::min(height, b.height)));
            break;
        case Block::Kind::banner:
            p_.fillRect(QRectF(0, y, width_, b.height), kShade);
            p_.drawRect(QRectF(0, y, width_, b.height));
            p_.setFont(f.tenBold);
            p_.drawText(QRectF(0, y, width_, b.height), Qt::AlignCenter, b.cells[0]);
            break;
        case Block::Kind::observation:
            p_.setFont(f.ten);
            p_.drawText(QRectF(0, y, width_ - 20, b.height - 20),
                        Qt::AlignLeft | Qt::AlignTop | (b.wrapped ? Qt::TextWordWrap | Qt::TextWrapAnywhere : 0), b.cells[0]);
            break;
        }
        if (cut) p_.restore();
    }

    void footer(int page, double bodyHeight)
    {
        p_.setFont(layout_.fonts().twelve);
        p_.drawText(QRectF(0, bodyHeight + kFooterGap, width_, QFontMetricsF(layout_.fonts().twelve, p_.device()).height()),
                    Qt::AlignHCenter | Qt::AlignTop, QString::number(page));
    }

private:
    void headingLines(const PdfReportTableGroup& g, double y)
    {
        const Fonts& f = layout_.fonts();
        const double h = QFontMetricsF(f.ten, p_.device()).height();
        p_.save();
        // A long heading line does not wrap, so the clip keeps it from running over the border of
        // the box.
        p_.setClipRect(QRectF(kInset, y, width_ - 2 * kInset, double(g.headingLines.size()) * h + 2 * kInset));
        double lineY = y + kInset;
        for (const auto& line : g.headingLines) {
            double x = kInset;
            for (const PdfReportHeadingSpan& s : line) {
                const QFont& font = s.bold ? f.tenBold : f.ten;
                p_.setFont(font);
                p_.drawText(QRectF(x, lineY, width_ - x, h), Qt::AlignLeft | Qt::AlignTop, s.text);
                // Advances by the width in the span's own font, since bold and regular spans can
                // share a line.
                x += QFontMetricsF(font, p_.device()).horizontalAdvance(s.text);
            }
            lineY += h;
        }
        p_.restore();
    }

    void header(double y)
    {
        const Fonts& f = layout_.fonts();
        if (report_.showLogo)
            if (const std::optional<QImage> logo = decodeLogo(report_.logo)) {
                // Fits the logo into a 35-point square without distortion: 70 by 35 pixels become
                // 35 by 17.5, centred with 8.75 points free above and below.
                const QSizeF s = QSizeF(logo->size()).scaled(35, 35, Qt::KeepAspectRatio);
                const double boxY = y + (kHeaderArea - 23 - 35) / 2;
                p_.drawImage(QRectF(12 + (35 - s.width()) / 2, boxY + (35 - s.height()) / 2, s.width(), s.height()), *logo);
            }
        const double right = width_ - 20;
        const double bottom = y + kHeaderArea;
        // Places a line by its bottom edge, so the texts stack upwards: the date ends 75 points
        // below y, the title at 55 and the subtitle at 30.
        auto line = [&](const QFont& font, double lineBottom, const QString& text) {
            p_.setFont(font);
            const double h = QFontMetricsF(font, p_.device()).height();
            p_.drawText(QRectF(0, lineBottom - h, right, h), Qt::AlignRight | Qt::AlignBottom, text);
        };
        line(f.eight, bottom, QStringLiteral("Data de impressão: ") + DateTimeExtension::formatted(now_));
        line(f.sixteenBold, bottom - 20, report_.title);
        line(f.twelve, bottom - 45, report_.subtitle + u' ');
        // The rules are filled rectangles set back half a point to centre their thickness. This
        // one lies 60 points below y, between title and date; the next stands 15 points from the
        // right edge and ends level with the date.
        p_.fillRect(QRectF(0, bottom - 15 - 0.5, width_, 1), Qt::black);
        p_.fillRect(QRectF(width_ - 15 - 0.5, y + 16, 1, kHeaderArea - 16), Qt::black);
    }

    void tableRow(const Block& b, double y, double height)
    {
        const Fonts& f = layout_.fonts();
        const auto& xs = layout_.columnX();
        const auto& ws = layout_.columnW();
        const double h = std::min(height, b.height);
        if (b.shaded) p_.fillRect(QRectF(0, y, width_, h), kShade);
        p_.setFont(b.kind == Block::Kind::data ? f.cell : f.cellBold);
        const int wrap = b.wrapped ? Qt::TextWordWrap | Qt::TextWrapAnywhere : 0;
        for (std::size_t i = 0; i < xs.size() && i < b.cells.size(); ++i) {
            if (b.cells[i].isEmpty()) continue;
            const Qt::Alignment a = b.kind == Block::Kind::heading ? Qt::AlignCenter : toQt(report_.columns[i].alignment);
            // The text is laid out in the full height even when the row is cut, so its lines fall
            // where they were measured and the clip in paint trims the rest.
            p_.drawText(QRectF(xs[i] + kInset, y + kInset, ws[i] - 2 * kInset, b.height - 2 * kInset), int(a) | wrap, b.cells[i]);
        }
        for (std::size_t i = 0; i < xs.size(); ++i) p_.drawRect(QRectF(xs[i], y, ws[i], h));
    }

    const PdfReport& report_;
    const Layout& layout_;
    QPainter& p_;
    double width_;
    QDateTime now_;
};

}  // namespace

QString PdfReport::fontFamily()
{
    // Runs once per process, so a failed load is not tried again. Both files are registered
    // because the bold face has its own file; the family is that of the first one that loads, or
    // the fixed name when neither does.
    static const QString family = [] {
        QString found;
        for (const QString& file : {QStringLiteral("fonts/LiberationSans-Regular.ttf"), QStringLiteral("fonts/LiberationSans-Bold.ttf")}) {
            const QStringList families = QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(AssetsPath::file(file)));
            if (found.isEmpty() && !families.isEmpty()) found = families.first();
        }
        return found.isEmpty() ? QStringLiteral("Liberation Sans") : found;
    }();
    return family;
}

QByteArray PdfReport::generatePdfDocument(const QDateTime& now) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At 72 dpi a device unit is one point, which puts the constants, font sizes and page
        // rectangle on one scale. It must be set before anything is measured on the writer.
        writer.setResolution(72);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Quelvo Vendas"));
        const QPageLayout page(QPageSize(QSizeF(210, 297), QPageSize::Millimeter, QStringLiteral("A4"), QPageSize::ExactMatch),
                               orientation == ReportOrientation::landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                               QMarginsF(kMargin, kMargin, kMargin, kMargin), QPageLayout::Point);
        writer.setPageLayout(page);
        // The area inside the margins, whose top left corner is the painter's origin. Portrait A4
        // leaves about 531 by 778 points.
        const QRectF paint = page.paintRect(QPageLayout::Point);
        const double width = paint.width();

        QPainter painter;
        if (!painter.begin(&writer)) throw AppException(QStringLiteral("Não foi possível gerar o PDF do relatório."));
        Layout layout(*this, &writer, width);
        const std::vector<Block> blocks = layout.build();
        const double footer = kFooterGap + QFontMetricsF(layout.fonts().twelve, &writer).height();
        const double body = paint.height() - footer;

        QPen pen(Qt::black);
        pen.setWidthF(1);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        Painter draw(*this, layout, painter, width, now);
        int pageNumber = 1;
        double y = 0;
        for (const Block& b : blocks) {
            // With a body of 750 points, a 13-point row still fits at 737 but moves to a new page
            // from 740. The test on y keeps an oversized block that is already at the top from
            // leaving an empty page before it.
            if (y > 0 && y + b.height > body) {
                // The number goes on before newPage, as a finished page can no longer be drawn on.
                draw.footer(pageNumber++, body);
                writer.newPage();
                y = 0;
            }
            const double h = std::min(b.height, body - y);
            draw.paint(b, y, h);
            y += h;
        }
        // The loop numbers the pages it leaves, so the last one gets its number here.
        draw.footer(pageNumber, body);
        // Painting must end while the writer and the buffer are still alive; this is what
        // completes the document in bytes.
        painter.end();
    }
    return bytes;
}

QString PdfReport::generate(const QString& folder, const QDateTime& now) const
{
    // The whole document is made before the file is touched, so an exception while painting leaves
    // no partial file.
    const QByteArray bytes = generatePdfDocument(now);
    const QString path = ReportFiles::path(folder, title, ReportFiles::pdfStamp(now), QStringLiteral(".pdf"));
    ReportFiles::write(path, bytes);
    return path;
}
