/*
 * Checks that a language change, unlike a change of another setting, makes the root call its
 * builder again and swap in new content with the matching locale. The replaced tree has to outlive
 * the change and go with the deferred deletes, since a control inside it may have started the
 * change.
 */
#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <gtest/gtest.h>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/LanguageRoot.h"
#include "support/LanguageGuard.h"
#include "support/SettingsFixture.h"

using namespace norlo;

namespace {

TEST(LanguageRootTest, RebuildsItsContentOnlyOnALanguageChange) {
    test::LanguageGuard restore(std::nullopt);
    test::SettingsFixture f;
    auto owned = f.make();
    AppSettings& settings = *owned;
    int built = 0;
    LanguageRoot root(settings, [&] {
        ++built;
        return new QLabel(QString::fromStdString(L("Dark")));
    });
    QPointer<QWidget> first = root.content();
    ASSERT_TRUE(first);
    EXPECT_EQ(built, 1);

    settings.setRemoteControl(true); // another setting: same tree
    EXPECT_EQ(root.content(), first.data());

    settings.setLanguage("de");
    EXPECT_EQ(built, 2);
    EXPECT_NE(root.content(), first.data());
    EXPECT_EQ(static_cast<QLabel*>(root.content())->text(), "Dunkel");
    EXPECT_EQ(root.locale().language(), QLocale::German);
    EXPECT_EQ(root.content()->locale().language(), QLocale::German);
    // Deferred deletes wait for an event loop, which this test never enters, so they are delivered
    // by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()); // the old tree and its state are gone

    settings.setLanguage(std::nullopt);
    EXPECT_EQ(built, 3);
    EXPECT_EQ(root.locale(), QLocale::system());
}

TEST(LanguageRootTest, AControlInsideTheContentMayChangeTheLanguage) {
    test::LanguageGuard restore(std::nullopt);
    test::SettingsFixture f;
    auto owned = f.make();
    AppSettings& settings = *owned;
    LanguageRoot root(settings, [&] {
        auto* w = new QWidget;
        // The content's own object starts the change and keeps running after it.
        QObject::connect(w, &QObject::objectNameChanged, w, [&settings, w] {
            settings.setLanguage("de");
            // Touches the old content after the rebuild: had the root deleted it at once, w would
            // dangle here.
            w->setProperty("after", true);
        });
        return w;
    });
    // The new name differs from the empty one, so the signal fires and the handler runs within
    // this call.
    root.content()->setObjectName("trigger");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(settings.languageGeneration(), 1);
}

} // namespace
