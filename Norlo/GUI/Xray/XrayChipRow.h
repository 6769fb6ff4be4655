#pragma once
// A row of small chips in a well, one of them marked: the chassis picker and the airflow control.

#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "Norlo/GUI/Kit/AccessibleButtons.h"
#include "Norlo/GUI/Kit/Theme.h"

namespace norlo {

class ChoiceKeys;

// One chip of the row: spoken as a radio button, checked while marked.
class XrayChip : public QAbstractButton, public AccessibleChoice {
    Q_OBJECT
public:
    XrayChip(const QString& text, double horizontalPadding, QWidget* parent = nullptr);

    void setMarked(bool marked);
    bool isMarked() const { return marked_; }
    bool isChosenChoice() const override { return marked_; }
    void setTheme(const Theme& theme);
    QSize sizeHint() const override;

    static constexpr int height = 24;
    static constexpr double corner = 6;
    static constexpr double fontSize = 11;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    double padding_;
    bool marked_ = false;
    const Theme* theme_ = &Theme::dark();
};

// One Tab stop, the marked chip; the arrow keys pick another (the Kit's ChoiceKeys). Spoken as a group
// under its accessible name.
class XrayChipRow : public QWidget, public AccessibleChoiceGroup {
    Q_OBJECT
public:
    XrayChipRow(const std::vector<QString>& labels, double chipPadding, const QString& accessibleName,
                QWidget* parent = nullptr);

    void setMarked(int index);
    int marked() const { return marked_; }
    void setTheme(const Theme& theme);
    XrayChip* chip(int index) const;
    int count() const { return static_cast<int>(chips_.size()); }

    static constexpr int spacing = 2;
    static constexpr int padding = 2;
    static constexpr double corner = 8;

signals:
    void picked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<XrayChip*> chips_;
    ChoiceKeys* keys_ = nullptr;
    int marked_ = -1;
    const Theme* theme_ = &Theme::dark();
};

} // namespace norlo
