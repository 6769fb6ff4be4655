/*
 * Draws catalogue views off screen into images and writes them as PNG files. A run makes one dark
 * and one light pass; in each, a row's view is built by its area factory, sized by the row's wrap,
 * laid out without being shown, then painted over a backdrop. Sizes stay in logical points
 * throughout, and the image's device pixel ratio turns them into pixels. A null image means
 * "nothing to draw" and travels up to the run, which reports the row and goes on.
 */
#include "Norlo/GUI/Catalogue/Snapshot.h"

#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/Catalogue/AreaSnapshots.h"
#include "Norlo/GUI/Identity/ArtworkWriter.h"
#include "Norlo/GUI/Identity/IconRenderer.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/Snapshots/SnapshotCatalogue.h"
#include "Norlo/GUI/Kit/Snapshots/SnapshotPass.h"
#include "Norlo/GUI/Settings/AppIconTexts.h"

namespace norlo {

namespace {

// Sets NORLO_APPEARANCE (the scheme views read when they draw) for one pass and puts it back after.
class SchemeOverride {
public:
    // Whether the variable existed is kept apart from its value, so a variable set to an empty
    // string is put back as empty rather than removed.
    explicit SchemeOverride(bool dark) : had_(qEnvironmentVariableIsSet("NORLO_APPEARANCE")) {
        if (had_) {
            previous_ = qgetenv("NORLO_APPEARANCE");
        }
        qputenv("NORLO_APPEARANCE", dark ? "dark" : "light");
    }
    ~SchemeOverride() {
        if (had_) {
            qputenv("NORLO_APPEARANCE", previous_);
        } else {
            qunsetenv("NORLO_APPEARANCE");
        }
    }
    SchemeOverride(const SchemeOverride&) = delete;
    SchemeOverride& operator=(const SchemeOverride&) = delete;

private:
    bool had_;
    QByteArray previous_;
};

// Takes logical points and allocates pixels: 100 × 50 becomes 200 × 100. An empty size gives a
// null image, which callers must check before painting. An invalid colour, such as a default
// QColor, means transparent.
QImage blank(QSizeF logical, const QColor& fill) {
    QSize pixels = (logical * Snapshot::scale).toSize();
    if (pixels.isEmpty()) {
        return {};
    }
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return image;
    }
    image.setDevicePixelRatio(Snapshot::scale);
    image.fill(fill.isValid() ? fill : QColor(Qt::transparent));
    return image;
}

// Lays the view out at a size without putting it on any screen.
void prepare(QWidget& view, QSize size) {
    view.setAttribute(Qt::WA_DontShowOnScreen, true);
    view.resize(size);
    view.show();
    QCoreApplication::sendPostedEvents();
    // Showing the view and delivering its posted events can run layouts that change its size, so
    // the size is set again and the resulting events are delivered before anything paints.
    view.resize(size);
    QCoreApplication::sendPostedEvents();
}

QSize ownSize(QWidget& view) {
    // Qt sets this attribute once a widget has been given an explicit size, so a size chosen by
    // the view's builder wins over its hint.
    if (view.testAttribute(Qt::WA_Resized)) {
        return view.size();
    }
    // What the view asks for, within the sizes it allows: a sheet of fixed width may hint at another.
    const QSize hint = view.sizeHint();
    return (hint.isValid() ? hint : view.size()).expandedTo(view.minimumSize()).boundedTo(view.maximumSize());
}

} // namespace

QSize Snapshot::windowSize(const SheetModel* model) {
    bool settings = model != nullptr && model->windowNav() == SheetModel::WindowScreen::settings;
    return {int(SnapshotCatalogue::windowWidth),
            int(settings ? SnapshotCatalogue::settingsWindowHeight : SnapshotCatalogue::windowHeight)};
}

QImage Snapshot::renderView(QWidget& view, QSize size) {
    // A default QSize is invalid and selects the view's own size. A size of 0 × 0 counts as valid
    // and ends in a null image.
    if (!size.isValid()) {
        size = ownSize(view);
    }
    prepare(view, size);
    QImage image = blank(size, Qt::transparent);
    if (image.isNull()) {
        return image;
    }
    QPainter painter(&image);
    view.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    return image;
}

bool Snapshot::writeView(QWidget& view, QSize size, ArtworkWriter& out, const QString& fileName) {
    return out.writePng(renderView(view, size), fileName);
}

QImage Snapshot::renderRow(const SnapshotRow& row, SnapshotPass& pass) {
    // Views read the setting when built and when they paint: it holds for the whole row.
    ReduceMotionOverride motion(row.reduceMotion);
    // The shot is a temporary that lives until this statement ends, so its view outlasts the
    // painting, and both building and painting happen before the motion override is undone.
    return renderShot(row, pass, makeSnapshot(row, pass));
}

QImage Snapshot::renderShot(const SnapshotRow& row, const SnapshotPass& pass, const SnapshotShot& shot) {
    if (!shot.view) {
        return {};
    }
    QWidget& view = *shot.view;
    // Applied before any measuring or layout, so the view is sized and painted with the pass's
    // theme.
    view.setPalette(pass.theme().palette());

    QSize content;
    QColor backdrop;
    switch (row.wrap) {
    case SnapshotWrap::window:
        content = windowSize(shot.windowModel.get());
        break;
    case SnapshotWrap::framed:
    case SnapshotWrap::framedSky:
        content = row.frame.toSize();
        break;
    case SnapshotWrap::history: {
        int width = int(row.frame.width());
        // The row fixes only the width; the height follows from the content at that width, and is
        // at least 1 so that the image is never empty for lack of height.
        int height = view.hasHeightForWidth() ? view.heightForWidth(width) : ownSize(view).height();
        content = QSize(width, std::max(height, 1));
        break;
    }
    case SnapshotWrap::card:
    case SnapshotWrap::schemeOnly:
    case SnapshotWrap::sky:
    case SnapshotWrap::paddedSky:
        content = ownSize(view);
        break;
    }
    switch (row.wrap) {
    case SnapshotWrap::card:
    case SnapshotWrap::history:
        backdrop = pass.background();
        break;
    case SnapshotWrap::sky:
    case SnapshotWrap::framedSky:
    case SnapshotWrap::paddedSky:
        backdrop = SnapshotPass::skyBackdrop();
        break;
    case SnapshotWrap::schemeOnly:
    case SnapshotWrap::framed:
    case SnapshotWrap::window:
        // These wraps leave the backdrop invalid, which gives a transparent image.
        break;
    }
    prepare(view, content);
    double pad = row.padding;
    // Padding is added on both sides: 300 × 200 with a padding of 20 gives 340 × 240 points, or
    // 680 × 480 pixels.
    QImage image = blank(QSizeF(content) + QSizeF(2 * pad, 2 * pad), backdrop);
    if (image.isNull()) {
        return image;
    }
    QPainter painter(&image);
    painter.translate(pad, pad);
    view.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    return image;
}

QImage Snapshot::iconSheet() {
    constexpr double padding = 24;
    constexpr double spacing = 18;
    constexpr int sizes[] = {128, 64, 32, 16};
    QFont font = Fonts::system(13, QFont::DemiBold);
    QFontMetricsF metrics(font);
    std::vector<AppIconStyle> styles = allAppIconStyles();
    double iconsWidth = 0;
    for (int n : sizes) {
        // Each icon brings its own gap, the last one too, which separates it from the label: 240
        // points of icons and 72 of gaps make 312.
        iconsWidth += n + spacing;
    }
    double labelWidth = 0;
    for (AppIconStyle style : styles) {
        labelWidth = std::max(labelWidth,
                              metrics.horizontalAdvance(QString::fromStdString(AppIconTexts::label(style))));
    }
    double rowHeight = std::max<double>(sizes[0], metrics.height());
    QSizeF whole(2 * padding + iconsWidth + std::ceil(labelWidth),
                 2 * padding + double(styles.size()) * rowHeight + double(styles.size() - 1) * spacing);
    QImage sheet = blank(whole, SnapshotPass::schemeBackground(true));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(font);
    painter.setPen(QColor(232, 240, 244));
    double y = padding;
    for (AppIconStyle style : styles) {
        double x = padding;
        double middle = y + rowHeight / 2;
        for (int n : sizes) {
            painter.drawImage(QRectF(x, middle - n / 2.0, n, n), IconRenderer::render(n, scale, style));
            x += n + spacing;
        }
        // The extra point keeps rounding from cutting off the widest label.
        painter.drawText(QRectF(x, y, labelWidth + 1, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(AppIconTexts::label(style)));
        y += rowHeight + spacing;
    }
    return sheet;
}

int Snapshot::run(const std::string& directory) {
    // The catalogue is drawn on every test run and only looked at: the quick encoding. The icon export
    // below keeps the shipped files' own.
    ArtworkWriter out(ArtworkWriter::folderOf(directory), PngEncoding::quick);
    int writeFailures = 0;
    for (bool dark : {true, false}) {
        // Must come before the pass, so that the pass and its views see this scheme. Destruction
        // runs in reverse, so the pass is gone before the variable is restored.
        SchemeOverride scheme(dark);
        SnapshotPass pass(dark);
        for (const SnapshotRow& row : SnapshotCatalogue::rows()) {
            QString fileName = QString::fromStdString(row.fileName(pass.schemeName()));
            QImage image = renderRow(row, pass);
            if (image.isNull()) {
                out.reportUnrendered(fileName);
                continue;
            }
            if (!out.writePng(image, fileName)) {
                ++writeFailures;
            }
        }
    }
    if (!out.writePng(iconSheet(), QStringLiteral("app-icons.png"))) {
        ++writeFailures;
    }
    // Exported even after earlier write failures; its result still counts towards the exit status.
    bool icons =
        IconRenderer::exportTo(out.filePath(QStringLiteral("icon")).toStdString(), AppIconStyle::classic);
    std::printf("snapshots written to %s\n", out.shownFolder().toLocal8Bit().constData());
    std::fflush(stdout);
    return writeFailures == 0 && icons ? 0 : 1;
}

} // namespace norlo
