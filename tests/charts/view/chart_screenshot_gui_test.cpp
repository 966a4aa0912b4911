// A sample chart as a person sees it: legend, grid, cross markers, the curve and a tooltip, in a
// window that fits a 1366 x 768 screen. The PNG is kept when ZEPHRIN_SCREENSHOT_DIR names a
// folder, to look at.
#include "charts/view/chart.h"
#include "tktest.h"
#include "tk/images.h"
#include "tk/widgets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

TEST(ChartScreenshot, ASampleTorqueCurveWithItsTooltip) {
    const std::string top = tk::childPath(".", tk::uniqueName("chartWindow"));
    tk::call({"toplevel", top, "-background", "white"});
    tk::call({"wm", "geometry", top, "+220+20"});  // beside the main window (200 x 200 at the corner)

    charts::chartDictionary o;
    o.blank = false;
    o.width = 640;
    o.height = 420;
    o.xTicks = 6;
    o.yTicks = 5;
    o.xLabelTxt = "Angle [deg]";
    o.yLabelTxt = "Torque [cNm]";
    o.withLegend = true;
    o.withGrid = true;
    o.gridColor = "gainsboro";
    o.withMarkers = charts::CHART_MARKERTYPE_CROSS;
    o.markersColor = "steelblue";
    o.withToolTip = true;
    o.toolTipColor = "darkgreen";
    o.bg = "ivory";
    charts::Pairs pts;
    for (int i = 0; i <= 36; ++i) {
        const double angle = i * 10.0;
        const double torque = 120.0 * (1.0 - std::exp(-angle / 90.0)) + (i > 28 ? (i - 28) * 6.0 : 0.0);
        pts.emplace_back(charts::Number(static_cast<long long>(angle)), charts::Number(torque));
    }
    charts::Chart chart(top, o, pts);
    chart.plotChart();
    ASSERT_TRUE(tktest::waitUntil([&] { return tk::callText({"winfo", "viewable", chart.drawingArea}) == "1"; }));
    tk::call({"focus", "-force", top});
    const charts::Point p = chart.markersXY[12];
    tk::call(
        {"event", "generate", chart.drawingArea, "<ButtonPress-1>", "-x", std::lround(p.x), "-y", std::lround(p.y)});
    tktest::update();
    ASSERT_TRUE(chart.tooltipText);
    EXPECT_EQ(tk::callText({chart.drawingArea, "itemcget", *chart.tooltipText, "-text"}), " ( X=120, Y=88.37 ) ");
    tktest::pressKey(chart.drawingArea, "Right");  // a person keeps stepping with the arrow key
    tktest::pressKey(chart.drawingArea, "Right");
    EXPECT_EQ(chart.toolTipMarkerInd, 14u);

    EXPECT_LE(tk::callInt({"winfo", "reqwidth", top}), 1366);
    EXPECT_LE(tk::callInt({"winfo", "reqheight", top}), 768);

    const char* dir = std::getenv("ZEPHRIN_SCREENSHOT_DIR");
    const std::filesystem::path file =
        dir ? std::filesystem::path(dir) / "chart_sample.png"
            : std::filesystem::temp_directory_path() / ("zephrin-chart-" + std::to_string(::getpid()) + ".png");
    tktest::screenshot(file.string());
    tk::Image shot(file.filename().string(), file.parent_path().string());
    if (!dir) std::filesystem::remove(file);
    // The canvas shows its own background inside the plot, away from every line.
    const long long cx = tk::callInt({"winfo", "rootx", chart.drawingArea});
    const long long cy = tk::callInt({"winfo", "rooty", chart.drawingArea});
    EXPECT_EQ(tk::callText({shot.name(), "get", cx + 100, cy + 390}), "255 255 240");
}

}  // namespace
