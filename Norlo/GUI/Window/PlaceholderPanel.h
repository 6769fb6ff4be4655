#pragma once
// A plain card that names a screen or part not built yet, so the window stays whole meanwhile.

#include <QWidget>

namespace norlo {

class ScreenEnvironment;

class PlaceholderPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelHeight = 220;
    static constexpr double radius = 14;

    PlaceholderPanel(const QString& name, const ScreenEnvironment& environment, QWidget* parent = nullptr);
    QString name() const { return name_; }
    QSize sizeHint() const override { return {480, panelHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    const ScreenEnvironment& environment_;
};

} // namespace norlo
