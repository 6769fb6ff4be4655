#include "Norlo/GUI/Settings/SettingsScreen.h"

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
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        return widget() ? widget()->sizeHint() + QSize(verticalScrollBar()->sizeHint().width(), 0)
                        : QScrollArea::sizeHint();
    }
};
} // namespace

QWidget* makeSettingsScreen(const ScreenContext& context, QWidget* parent) {
    const int fanCount = int(context.model.service().fans().size());
    SettingsView::Environment env = SettingsView::Environment::current();
    const ScreenEnvironment* window = &context.environment;
    env.theme = [window]() -> const Theme& { return window->theme(); };
    auto follow = [window](SettingsView* view) {
        QObject::connect(window, &ScreenEnvironment::themeChanged, view, &SettingsView::refresh);
        return view;
    };
    if (context.environment.snapshotMode()) {
        return follow(new SettingsView(false, &context.settings, std::nullopt, fanCount, env, parent));
    }
    auto* scroll = new SettingsScroll(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The window's own background shows through.
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* view = follow(new SettingsView(false, &context.settings, std::nullopt, fanCount, env));
    view->setAutoFillBackground(false);
    scroll->setWidget(view);
    return scroll;
}

} // namespace norlo
