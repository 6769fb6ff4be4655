#pragma once
// The fan-control sheet's interactive plot of the model's curve: drag or arrow-key a handle to move a
// point, double-click the line to add one, double-click a handle to remove it. Every edit goes to the
// model, which rounds, clamps and limits the points. A curve the model takes from elsewhere (a preset
// applied from the chips beside it) travels to its new shape in the interface spring; the editor's own
// edits show at once.

#include <functional>
#include <optional>
#include <vector>

#include <QWidget>

#include "Norlo/GUI/Control/CurveEditorGeometry.h"
#include "Norlo/GUI/Kit/AccessibleHandles.h"

namespace norlo {

class CurveMorph;
class SheetModel;
struct Theme;

class CurveEditor : public QWidget, public AccessibleHandles {
    Q_OBJECT
public:
    static constexpr double wellRadius = 20;
    static constexpr double dragThreshold = 2;

    CurveEditor(SheetModel& model, const Theme& theme, QWidget* parent = nullptr);

    void setTheme(const Theme& theme);
    CurveEditorGeometry geometry() const;
    // The canvas's origin inside the widget (the padding).
    static QPointF canvasOrigin() { return {CurveEditorGeometry::padding, CurveEditorGeometry::padding}; }
    std::optional<int> focusedHandle() const { return focused_; }
    void setFocusedHandle(std::optional<int> index);
    // Moves a point for an arrow key; false (and left to others) for other keys or a bad index.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers, int index);
    QSize sizeHint() const override;
    // The curve as drawn now: the model's points at rest, six travelling points while it morphs.
    std::vector<CurvePoint> shownPoints() const;
    bool isMorphing() const;
    CurveMorph& morph() const { return *morph_; }

    // Each handle is an element of its own for assistive technology.
    int accessibleHandleCount() const override;
    QString accessibleHandleName(int index) const override;
    QRect accessibleHandleRect(int index) const override;
    std::optional<int> accessibleFocusedHandle() const override { return focused_; }
    void focusAccessibleHandle(int index) override { setFocusedHandle(index); }
    void stepAccessibleHandle(int index, int direction) override;
    double accessibleHandleValue(int index) const override;
    void setAccessibleHandleValue(int index, double value) override;
    double accessibleHandleMinimum() const override { return 0; }
    double accessibleHandleMaximum() const override;
    double accessibleHandleStep() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QPointF toCanvas(QPointF widgetPoint) const { return widgetPoint - canvasOrigin(); }
    void updateAccessibleName();
    // Runs one of the editor's own edits of the model: its curve change shows at once.
    void edit(const std::function<void()>& change);

    SheetModel& model_;
    const Theme* theme_;
    std::optional<int> focused_;
    std::optional<int> pressed_;
    QPointF pressAt_;
    bool dragging_ = false;
    bool editing_ = false;
    CurveMorph* morph_;
};

} // namespace norlo
