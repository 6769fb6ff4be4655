#pragma once
// Everything inside the panel's card below its header: the row of three tabs, the selected tab's content
// and the footer with the way into the main window.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "Norlo/GUI/Kit/Theme.h"

class QVBoxLayout;

namespace norlo {

class SpringAnimation;

class AppSettings;
class SheetModel;

enum class PanelTab { fans, sensors, overview };
inline constexpr std::array<PanelTab, 3> allPanelTabs{PanelTab::fans, PanelTab::sensors, PanelTab::overview};
std::string_view toString(PanelTab tab);
std::optional<PanelTab> parsePanelTab(std::string_view raw);
// "Fans", "Sensors", "Overview" in the interface language.
std::string label(PanelTab tab);

// A text-only button that draws its own label: one line, shrinking to 0.8 of its size and then cut.
class PlainTextButton : public QAbstractButton {
    Q_OBJECT
public:
    PlainTextButton(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    static constexpr double minimumScale = 0.8;
    // The keyboard's ring goes round the text, this far outside the button, so the panel's body draws it
    // (its margins leave the room).
    static constexpr double ringPadX = 6;
    static constexpr double ringPadY = 3;
    static constexpr double ringRadius = 6;
    QRectF ringRect(const QWidget* holder) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void refreshRing();
    QFont font_;
    QColor color_;
};

class PanelTabButton : public QAbstractButton {
    Q_OBJECT
public:
    PanelTabButton(PanelTab tab, const Theme& theme, QWidget* parent = nullptr);
    PanelTab tab() const { return tab_; }
    QSize sizeHint() const override;
    static constexpr int height = 26;
    static constexpr double radius = 7;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PanelTab tab_;
    const Theme& theme_;
    SpringAnimation* selection_; // 0 not chosen … 1 chosen
};

class PanelTabRow : public QWidget {
    Q_OBJECT
public:
    PanelTabRow(PanelTab selected, const Theme& theme, QWidget* parent = nullptr);
    void setSelected(PanelTab tab);
    PanelTab selected() const { return selected_; }
    PanelTabButton* button(PanelTab tab) const { return buttons_[size_t(tab)]; }
    static constexpr int spacing = 3;
    static constexpr int inset = 3;
    static constexpr double radius = 9;

signals:
    void tabPressed(PanelTab tab);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PanelTab selected_;
    const Theme& theme_;
    std::array<PanelTabButton*, 3> buttons_{};
};

// Builds the control shown at the footer's trailing edge on a machine with fans: by default the main
// window's boost button, so both places start, show and end the same 60-second boost.
using BoostControlFactory = std::function<QWidget*(SheetModel&, const Theme&, QWidget*)>;
BoostControlFactory& boostControlFactory();

class PanelFooter : public QWidget {
    Q_OBJECT
public:
    PanelFooter(SheetModel& model, const Theme& theme, std::function<void()> onOpenNorlo,
                std::function<void()> onDismiss, std::function<void()> postShowSettings,
                QWidget* parent = nullptr);
    PlainTextButton* openButton() const { return open_; }
    PlainTextButton* settingsButton() const { return settings_; }
    // The boost control, or the "Monitoring only" label without fans.
    QWidget* trailing() const { return trailing_; }
    static constexpr int topInset = 12;
    static constexpr int spacing = 14;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Theme& theme_;
    PlainTextButton* open_;
    PlainTextButton* settings_;
    QWidget* trailing_;
};

class PanelBody : public QWidget {
    Q_OBJECT
public:
    PanelBody(SheetModel& model, AppSettings& settings, const Theme& theme, bool wrapMode, PanelTab tab,
              std::function<void()> onOpenNorlo, std::function<void()> onDismiss,
              std::function<void()> postShowSettings, QWidget* parent = nullptr);

    PanelTab tab() const { return tab_; }
    void setTab(PanelTab tab);
    PanelTabRow* tabRow() const { return tabRow_; }
    PanelFooter* footer() const { return footer_; }
    QWidget* content() const { return content_; }

    static constexpr int insetTop = 12;
    static constexpr int insetSide = 16;
    static constexpr int insetBottom = 14;
    static constexpr int spacing = 12;
    static int widthFor(bool wrapMode);

signals:
    void tabChanged(PanelTab tab);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showTab(PanelTab tab);
    void placeFooterLastForTab();
    QPointer<SheetModel> model_;
    AppSettings& settings_;
    const Theme& theme_;
    bool wrap_;
    PanelTab tab_;
    QVBoxLayout* layout_;
    PanelTabRow* tabRow_;
    QWidget* content_ = nullptr;
    PanelFooter* footer_;
};

} // namespace norlo
