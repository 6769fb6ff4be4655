#pragma once
// One chassis view's air drawn frame after frame from the stored pictures of its dashes, as the view draws
// it: on the shared thread pool (where Qt's raster engine does not split fills over further threads),
// through one canvas pool, the last frame held while the next is drawn.

#include <memory>

#include <QImage>
#include <QSemaphore>
#include <QThreadPool>

#include "Norlo/GUI/Xray/ChassisXrayView.h"
#include "Norlo/GUI/Xray/XrayAirWorker.h"
#include "Norlo/GUI/Xray/XrayLaneSprites.h"

namespace norlo::bench {

struct StoredAir {
    ChassisAirInputs in;
    const ChassisRenderer& renderer;
    QImage shown; // the frame the view holds while the next is drawn
    std::vector<XrayLaneGroup> lanes;

    StoredAir(const ChassisRenderer& r, int fans, QSize size, double dpr, bool light) : renderer(r) {
        in.size = size;
        in.dpr = dpr;
        in.layout = r.layout(fans);
        in.lanes = true;
        in.blades = true;
        in.ink = &XrayInk::of(light);
        in.fades = r.fades(in.layout);
        in.sprites = std::make_shared<XrayLaneSprites>();
        in.canvases = std::make_shared<XrayCanvasPool>();
    }

    const QImage& draw(double phase) {
        in.motion = AirflowFrame{phase, phase * 0.9, phase * 0.5};
        // As the view: the lanes made once and kept under a key, their phases set for each frame.
        if (lanes.empty()) {
            lanes = ChassisXrayRules::laneGroups(renderer, in.layout, in.motion, *in.ink);
            in.lanesKey = XrayLaneSprites::newLanesKey();
        }
        in.groups = lanes;
        for (std::size_t i = 0; i < in.groups.size(); ++i) {
            in.groups[i].phase = ChassisXrayRules::bladePhase(static_cast<int>(i), in.motion);
        }
        // Waited for with a semaphore: the pool's waitForDone ends its threads, which the views' pool does
        // not.
        QSemaphore done;
        QThreadPool::globalInstance()->start([&] {
            shown = ChassisAir::render(in);
            done.release();
        });
        done.acquire();
        return shown;
    }
};

} // namespace norlo::bench
