// Chosen German, everything the application shows or says is German: the window's screens, its two sheets,
// the tray panel's tabs and the welcome. A text that reads the same in English and in German is English left
// over, unless the German catalogue words it so itself or it comes from the data (names of sensors, presets,
// the machine).
#include <functional>
#include <map>
#include <set>
#include <string>

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Panel/PanelCard.h"
#include "Norlo/GUI/Settings/WelcomeScreen.h"
#include "Norlo/GUI/Window/AppWindowView.h"
#include "NorloCore/Localization.h"
#include "tests/Norlo/GUI/Window/WindowFixture.h"
#include "tests/Norlo/GUI/Window/WindowTour.h"

using namespace norlo;
using WS = SheetModel::WindowScreen;

namespace {

// Text -> where it was seen.
using Texts = std::map<QString, std::string>;

// What reads the same in every language: the product's name, this machine's name, and the command line's
// own words (typed as they are).
struct Data {
    QStringList names{QStringLiteral("Norlo")};

    bool isCommand(const QString& text) const {
        return text.startsWith(QLatin1String("norlo ")) || text.contains(QLatin1String("norlo://"));
    }
    QString withoutNames(QString text) const {
        for (const QString& name : names) {
            text.remove(name);
        }
        return text;
    }
};

void add(Texts& out, const QString& text, const std::string& where) {
    const QString t = text.trimmed();
    if (!t.isEmpty()) {
        out.emplace(t, where);
    }
}

// What a part shows and says: its visible labels, buttons, fields' placeholders and tooltips, and every
// name, description and value its accessible tree gives, painted elements included.
void collect(Texts& out, QWidget* root, const std::string& where) {
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root)) {
            continue;
        }
        if (auto* label = qobject_cast<QLabel*>(w)) {
            add(out, label->text(), where);
        }
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            add(out, button->text(), where);
        }
        if (auto* field = qobject_cast<QLineEdit*>(w)) {
            add(out, field->placeholderText(), where);
        }
        add(out, w->toolTip(), where);
    }
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (node->state().invisible) {
            return;
        }
        for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value}) {
            add(out, node->text(kind), where);
        }
        for (int i = 0; i < node->childCount(); ++i) {
            if (QAccessibleInterface* child = node->child(i)) {
                walk(child);
            }
        }
    };
    walk(QAccessible::queryAccessibleInterface(root));
}

// Everything shown and said in one language, built in it.
Texts everything(const char* language, Data& data) {
    test::WindowFixture f;
    const test::LanguageGuard chosen(language);
    f.harness.settings->setLanguage(std::string(language));
    f.model->setGlobalMode(SheetModel::Mode::sensor);
    Texts out;
    {
        AppWindowView view(*f.model, *f.harness.settings);
        EXPECT_TRUE(test::WindowFixture::showActive(view));
        for (const WS screen :
             {WS::overview, WS::fans, WS::presets, WS::sensors, WS::history, WS::settings}) {
            f.model->setWindowNav(screen);
            test::WindowFixture::settle();
            collect(out, &view, "screen " + std::to_string(int(screen)));
        }
        test::withEachSheet(view, *f.model, [&](QWidget* sheet) { collect(out, sheet, "sheet"); });
        f.model->setShowingWelcome(true);
        test::WindowFixture::settle();
        if (auto* welcome = qobject_cast<WelcomeScreen*>(view.welcome())) {
            data.names << welcome->machineLabel();
            collect(out, welcome, "welcome");
        }
    }
    for (PanelTab tab : {PanelTab::overview, PanelTab::fans, PanelTab::sensors}) {
        QWidget window;
        auto* card = new PanelCard(
            *f.model, *f.harness.settings, Theme::dark(), false, tab, [] {}, [] {}, [] {}, &window);
        window.resize(card->sizeHint() + QSize(40, 40));
        window.show();
        test::WindowFixture::settle();
        collect(out, &window, "panel tab " + std::to_string(int(tab)));
    }
    return out;
}

// Words German takes as they are: what the German catalogue leaves alone or words the same, and names.
bool readsAlikeInGerman(const QString& text) {
    const std::string key = text.toStdString();
    if (const char* german = Localization::lookup("de", key)) {
        return key == german;
    }
    return false;
}

TEST(GermanEverywhereTest, NoEnglishIsLeftOnAnyScreenPanelOrSheet) {
    Data data;
    const Texts english = everything("en", data);
    const Texts german = everything("de", data);
    // A text with a word of letters: figures, units and symbols read alike in any language.
    const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    std::set<std::string> leftOver;
    for (const auto& [text, where] : german) {
        if (english.count(text) != 0 && data.withoutNames(text).contains(word) && !data.isCommand(text) &&
            !readsAlikeInGerman(text)) {
            leftOver.insert(where + ": \"" + text.toStdString() + "\"");
        }
    }
    for (const std::string& text : leftOver) {
        ADD_FAILURE() << text;
    }
}

} // namespace
