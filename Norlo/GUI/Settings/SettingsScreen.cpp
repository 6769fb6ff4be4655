#include "Norlo/GUI/Settings/SettingsScreen.h"

#include <algorithm>

#include <QEvent>
#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>

#include "Norlo/GUI/Kit/ScreenContext.h"
#include "Norlo/GUI/Kit/ScreenEnvironment.h"
#include "Norlo/GUI/Settings/SettingsView.h"

namespace norlo {

namespace {
// Asks for the whole column's height, so that a layout gives it all the room there is and it scrolls only
// what does not fit.
class SettingsScroll : public QScrollArea {
public:
    explicit SettingsScroll(QWidget* parent) : QScrollArea(parent) { viewport()->installEventFilter(this); }
    QSize sizeHint() const override {
        return widget() ? widget()->sizeHint() + QSize(verticalScrollBar()->sizeHint().width(), 0)
                        : QScrollArea::sizeHint();
    }
    void setColumn(QWidget* column) {
        setWidget(column);
        column->installEventFilter(this);
        fit();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((watched == viewport() && event->type() == QEvent::Resize) ||
            (watched == widget() && event->type() == QEvent::LayoutRequest)) {
            fit();
        }
        return QScrollArea::eventFilter(watched, event);
    }

private:
    // The column exactly as tall as its rows need at the viewport's width, so nothing but the window's
    // padding lies below the last card. (Left to a resizable scroll area it would be as tall as its
    // minimum height, which counts every note wrapped at its narrowest.)
    void fit() {
        QWidget* column = widget();
        if (column == nullptr) {
            return;
        }
        const int width = viewport()->width();
        column->resize(width, std::max(column->heightForWidth(width), viewport()->height()));
    }
};
} // namespace

QWidget* makeSettingsScreen(const ScreenContext& context, QWidget* parent) {
    const int fanCount = int(context.model.service().fans().size());
    SettingsView::Environment env = SettingsView::Environment::current();
    const ScreenEnvironment* window = &context.environment;
    env.theme = [window]() -> const Theme& { return window->theme(); };
    env.simulatedFans = context.model.service().isSimulated();
    auto follow = [window](SettingsView* view) {
        QObject::connect(window, &ScreenEnvironment::themeChanged, view, &SettingsView::refresh);
        return view;
    };
    if (context.environment.snapshotMode()) {
        return follow(new SettingsView(false, &context.settings, std::nullopt, fanCount, env, parent));
    }
    auto* scroll = new SettingsScroll(parent);
    // The window's scroller is the screen's Tab stop (named after it, and ringed); this one is no second,
    // unnamed stop that shows nothing. The keys of its controls still scroll it.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The window's own background shows through.
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* view = follow(new SettingsView(false, &context.settings, std::nullopt, fanCount, env));
    view->setAutoFillBackground(false);
    scroll->setColumn(view);
    return scroll;
}

} // namespace norlo
