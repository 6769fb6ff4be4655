#pragma once
// Children placed left to right at their ideal sizes and wrapped into rows, tops aligned; a child wider
// than the row still takes a row of its own. One spacing between chips in a row and between rows.

#include <optional>
#include <vector>

#include <QLayout>
#include <QRectF>
#include <QSizeF>

namespace norlo {

struct FlowPlacement {
    std::vector<QRectF> frames;
    QSizeF size;
};

// Frames for children of the given ideal sizes in a width (none: unlimited, everything on one row; the
// reported width then counts one spacing per child).
FlowPlacement flowPlacement(const std::vector<QSizeF>& sizes, std::optional<double> width, double spacing);

class FlowLayout : public QLayout {
    Q_OBJECT
public:
    explicit FlowLayout(double spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QSizeF> idealSizes() const;
    std::vector<QLayoutItem*> items_;
    double spacing_;
};

} // namespace norlo
