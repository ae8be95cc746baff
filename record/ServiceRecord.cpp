/*
 * Lays out the record's prepared Content and draws it on a paged device, then saves it as a PDF.
 * Paint works in passes. It sets each column's width from the texts and works out each item's
 * height with the same fonts and wrap widths the drawing uses. It then picks page breaks so that a
 * heading stays with what follows it, and draws the items in order, writing a footer with the page
 * count before each new page. WritePdf sets up an A4 writer with no margins over a save file,
 * calls Paint, and commits the file only if nothing failed.
 */
#include "ServiceRecord.h"

#include "TorvixVersion.h"

#include <QSaveFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

void TServiceRecord::Paint(QPagedPaintDevice &device) const
{
    QPainter painter(&device);
    // Sizes below are in points (1/72 inch); fonts in points scale by themselves.
    const double k = device.logicalDpiX() / 72.0;
    const double margin = 42 * k;
    const double left = margin;
    const double right = device.width() - margin;
    const double bottom = device.height() - margin;

    QFont body(QStringLiteral("DejaVu Sans"));
    body.setPointSizeF(10);
    QFont small = body;
    small.setPointSizeF(8.5);
    QFont heading = body;
    heading.setPointSizeF(12);
    heading.setBold(true);
    QFont title = body;
    title.setPointSizeF(22);
    title.setBold(true);
    QFont value = body;
    value.setBold(true);
    // Measures with the device's own metrics, so the heights match how the device lays out its
    // text.
    auto lineHeight = [&device](const QFont &font) { return QFontMetricsF(font, &device).height(); };
    painter.setPen(QPen(Qt::black, 0.6 * k));

    const QList<Item> &all = Content;
    // Each column as wide as its widest text ("stoppar inte *" in bold), so
    // that no word is cut, within a share of the page; what still does not
    // fit wraps. The metrics are the device's, as its text is drawn.
    const double width = right - left;
    // These are minimum widths; the loop below can only widen them.
    double labelWidth = 150 * k, valueWidth = 70 * k, metaWidth = 100 * k;
    for (const Item &item : all) {
        if (item.kind == Item::Row) {
            labelWidth = qMax(labelWidth, QFontMetricsF(body, &device).horizontalAdvance(item.label) + 8 * k);
            valueWidth = qMax(valueWidth, QFontMetricsF(value, &device).horizontalAdvance(item.value) + 2 * k);
        } else if (item.kind == Item::Meta) {
            metaWidth = qMax(metaWidth, QFontMetricsF(body, &device).horizontalAdvance(item.label + u':') + 8 * k);
        }
    }
    // Caps the columns at 40% of the text width for the label and 30% for the value and meta
    // columns; a longer text wraps inside its cap.
    labelWidth = qMin(labelWidth, 0.4 * width);
    valueWidth = qMin(valueWidth, 0.3 * width);
    metaWidth = qMin(metaWidth, 0.3 * width);
    // The unit text starts 12 points after the value column and takes the rest of the line.
    const double unitColumn = left + labelWidth + valueWidth + 12 * k;
    // The meta lines stop short of the logo.
    const double metaRight = right - 120 * k;
    // The height of a text wrapped in a width, in the painter's font.
    auto wrapped = [&painter, k](double w, const QString &text) {
        // Measures with whatever font the painter holds, so each caller sets the font first. An
        // empty text takes no height. The width is kept at least 1, so a squeezed column still
        // gives a rectangle, and the tall box only bounds the measurement.
        return text.isEmpty() ? 0.0
                              : painter.boundingRect(QRectF(0, 0, qMax(w, 1.0), 1000 * k), Qt::TextWordWrap, text).height();
    };

    // How much room each thing takes, as drawn below.
    auto height = [&](const Item &item) -> double {
        // Sets fonts on the painter as a side effect; the drawing pass sets its own fonts again,
        // so nothing depends on the font left here.
        switch (item.kind) {
        case Item::Title:
            painter.setFont(title);
            return lineHeight(title) + 14 * k;
        case Item::Meta:
            painter.setFont(body);
            return qMax(wrapped(metaRight - left - metaWidth, item.value), wrapped(metaWidth, item.label + u':')) + 3 * k;
        case Item::Heading:
            // 10 points above the heading and 6 below; the rule drawn 2 points under the text
            // falls inside that space.
            return 10 * k + lineHeight(heading) + 6 * k;
        case Item::Row: {
            painter.setFont(small);
            const double unit = wrapped(right - unitColumn, item.unit);
            painter.setFont(body);
            const double label = wrapped(labelWidth, item.label);
            painter.setFont(value);
            const double shown = wrapped(valueWidth, item.value);
            // A row is at least one body line high, even when all its texts are empty.
            return qMax(qMax(lineHeight(body), unit), qMax(label, shown)) + 2 * k;
        }
        case Item::Text:
            painter.setFont(body);
            return painter.boundingRect(QRectF(0, 0, right - left, 1000 * k), Qt::TextWordWrap, item.label).height() + 2 * k;
        }
        return 0;
    };
    QList<double> heights;
    heights.reserve(all.size());
    for (const Item &item : all)
        heights.append(height(item));

    // Where each page begins: a heading starts a new page when what it heads
    // would not fit below it, unless it would not fit on any page.
    QList<qsizetype> pageStarts{0};
    {
        // Runs the same y arithmetic as the drawing pass, so the breaks found here are where the
        // items actually land.
        double y = margin;
        for (qsizetype i = 0; i < all.size(); ++i) {
            double needed = heights.at(i);
            if (all.at(i).kind == Item::Heading) {
                double block = needed;
                // The block is the heading plus every item up to the next heading or the end.
                for (qsizetype j = i + 1; j < all.size() && all.at(j).kind != Item::Heading; ++j)
                    block += heights.at(j);
                const double firstLines = needed + 2 * lineHeight(body);
                // If the whole section fits on an empty page, the heading asks for all of it.
                // Otherwise it asks only for itself plus two body lines. For example, with 3000
                // units of usable height and a 3500-unit block, the section starts wherever its
                // first lines fit.
                needed = block <= bottom - margin ? block : firstLines;
            }
            // The y > margin test places an item taller than a page at the top of a page, instead
            // of adding empty pages.
            if (y + needed > bottom && y > margin) {
                pageStarts.append(i);
                y = margin;
            }
            y += heights.at(i);
        }
    }
    // pageStarts holds the first item index of each page, starting with 0, so its size is the page
    // count used in "Sida x av N".
    const qsizetype pages = pageStarts.size();

    auto footer = [&](qsizetype page) {
        painter.setFont(small);
        // The footer sits 10 points below the bottom limit, inside the bottom margin; date and
        // version go on the left, the page number on the right.
        const QRectF line(left, bottom + 10 * k, right - left, lineHeight(small));
        painter.drawText(line, Qt::AlignLeft,
                         QStringLiteral("Serviceprotokoll %1, Torvix " TORVIX_VERSION)
                             .arg(When.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
        painter.drawText(line, Qt::AlignRight, QStringLiteral("Sida %1 av %2").arg(page).arg(pages));
    };

    // The logo, crisp when printed: its pixels scaled whole.
    const QImage logo(QStringLiteral(":/record/logo.bmp"));
    // If the logo cannot be loaded, it is simply left out.
    if (!logo.isNull()) {
        // Nearest-neighbour scaling by 4 turns each pixel into a 4×4 block rather than blurring
        // it. The 107×68-point box sits in the top right corner, which metaRight keeps clear.
        const QImage large = logo.scaled(logo.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        painter.drawImage(QRectF(right - 107 * k, margin - 10 * k, 107 * k, 68 * k), large);
    }

    double y = margin;
    qsizetype page = 1;
    for (qsizetype i = 0; i < all.size(); ++i) {
        // pageStarts.at(page) is the first item of the next page, since page counts from 1. The
        // current page gets its footer before the break.
        if (page < pages && i == pageStarts.at(page)) {
            footer(page);
            device.newPage();
            ++page;
            y = margin;
        }
        const Item &item = all.at(i);
        const double h = heights.at(i);
        switch (item.kind) {
        case Item::Title:
            painter.setFont(title);
            painter.drawText(QRectF(left, y, right - left, lineHeight(title)), Qt::AlignLeft | Qt::AlignVCenter,
                             item.label);
            break;
        case Item::Meta: {
            painter.setFont(body);
            painter.drawText(QRectF(left, y, metaWidth, h), Qt::AlignLeft | Qt::TextWordWrap, item.label + u':');
            painter.drawText(QRectF(left + metaWidth, y, metaRight - left - metaWidth, h), Qt::TextWordWrap, item.value);
            break;
        }
        case Item::Heading: {
            const double top = y + 10 * k;
            painter.setFont(heading);
            painter.drawText(QRectF(left, top, right - left, lineHeight(heading)), Qt::AlignLeft, item.label);
            const double rule = top + lineHeight(heading) + 2 * k;
            painter.drawLine(QPointF(left, rule), QPointF(right, rule));
            break;
        }
        case Item::Row:
            painter.setFont(body);
            painter.drawText(QRectF(left, y, labelWidth, h), Qt::AlignLeft | Qt::TextWordWrap, item.label);
            // A value that was not read is drawn in the regular font; every other value is bold.
            painter.setFont(item.value == TServiceRecord::NotRead() ? body : value);
            painter.drawText(QRectF(left + labelWidth, y, valueWidth, h), Qt::AlignRight | Qt::TextWordWrap, item.value);
            painter.setFont(small);
            painter.drawText(QRectF(unitColumn, y + 1 * k, right - unitColumn, h), Qt::TextWordWrap, item.unit);
            break;
        case Item::Text:
            painter.setFont(body);
            painter.drawText(QRectF(left, y, right - left, h), Qt::TextWordWrap, item.label);
            break;
        }
        // Advances by the same height that the pagination used.
        y += h;
    }
    // Footer of the last page; with empty Content this is the footer of page 1.
    footer(page);
}

TOutcome TServiceRecord::WritePdf(const QString &path) const
{
    // Through a temporary file: an old record stays whole if this one fails.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return TOutcome::Failed(file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // 300 dpi here gives k = 300/72 in Paint.
        writer.setResolution(300);
        writer.setTitle(QStringLiteral("Serviceprotokoll"));
        writer.setCreator(QStringLiteral("Torvix"));
        Paint(writer);
    }
    // Commits only when no write failed; an uncommitted QSaveFile leaves any file already at the
    // path as it was.
    if (file.error() != QFileDevice::NoError || !file.commit())
        return TOutcome::Failed(file.errorString());
    // A default TOutcome is the result that did not fail.
    return {};
}
