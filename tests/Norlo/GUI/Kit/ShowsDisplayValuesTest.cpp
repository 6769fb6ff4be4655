// A view that shows the display values keeps the model's frame running exactly while it is on screen.
#include <gtest/gtest.h>

#include <QWidget>

#include "Norlo/GUI/Kit/ShowsDisplayValues.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

namespace norlo {
namespace {

TEST(ShowsDisplayValuesTest, RegisteredWhileShownAndNotMinimised) {
    test::ModelHarness h;
    auto model = h.make();
    model->start();
    // A held lease gives the frame work for as long as a view shows the values (a display at rest has none).
    model->armLease(LeaseKind::preset, std::nullopt);
    {
        QWidget window;
        auto* view = new QWidget(&window);
        auto* watch = new ShowsDisplayValues(view, *model);
        EXPECT_FALSE(model->frameRunning()) << "built but not shown";

        window.show();
        EXPECT_TRUE(watch->registered());
        EXPECT_TRUE(model->frameRunning());

        window.showMinimized();
        EXPECT_FALSE(model->frameRunning()) << "a minimised window shows nothing";
        window.showNormal();
        EXPECT_TRUE(model->frameRunning());

        view->hide(); // the view alone leaves, its window stays
        EXPECT_FALSE(model->frameRunning());
        view->show();
        EXPECT_TRUE(model->frameRunning());
    }
    // Destroyed while shown: the registration goes with it.
    EXPECT_EQ(model->displayViewers(), 0);
    EXPECT_FALSE(model->frameRunning());
}

} // namespace
} // namespace norlo
