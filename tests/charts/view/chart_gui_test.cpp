// The chart on a real canvas: options and layout, the worked example's coordinates and labels,
// the curve and markers, clearing, the refused inputs, and the tooltip moved by presses and the
// arrow keys as a person would.
#include "charts/view/chart.h"
#include "tktest.h"
#include "tk/widgets.h"
#include "values/diagnostics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

namespace {

using charts::Chart;
using charts::chartDictionary;
using charts::ItemId;
using charts::Number;
using charts::Numbers;
using charts::Pairs;

// Builds Numbers from doubles, each entry through the double constructor; ints below does the same
// from long long, so a test picks whether the chart gets whole or fractional values, which shows
// in labels such as "Y=0" beside "Y=1.5".
Numbers nums(std::initializer_list<double> v) {
    Numbers out;
    for (double d : v) out.emplace_back(d);
    return out;
}
// Whole-number counterpart of nums; the tests compare it with xValues taken from pairs made of
// Number(1LL) and the like.
Numbers ints(std::initializer_list<long long> v) {
    Numbers out;
    for (long long i : v) out.emplace_back(i);
    return out;
}

// Each test gets its own host frame under the root window, and every chart in that test is built
// inside it.
class ChartTest : public testing::Test {
protected:
    // uniqueName gives each test a new child path of ".", so frames left by earlier tests never
    // clash; packing it puts the chart under a geometry manager so its sizes and grid info can be
    // read.
    void SetUp() override {
        parent = tk::childPath(".", tk::uniqueName("host"));
        tk::call({"frame", parent});
        tk::call({"pack", parent});
    }

    // The three data sources go to the Chart constructor unchanged. update runs only after a
    // successful construction, so a throwing constructor reaches EXPECT_THROW directly, and
    // otherwise pending drawing and layout are done before the test reads anything.
    std::unique_ptr<Chart> make(const chartDictionary& o, std::optional<Pairs> pairs = std::nullopt,
                                std::optional<Numbers> xs = std::nullopt, std::optional<Numbers> ys = std::nullopt) {
        auto c = std::make_unique<Chart>(parent, o, std::move(pairs), std::move(xs), std::move(ys));
        tktest::update();
        return c;
    }

    // Each word of the canvas coords reply is parsed with stod, so expectations are written as
    // doubles, e.g. Coords{50, 450, 500, 450}.
    std::vector<double> coords(const Chart& c, ItemId id) {
        std::vector<double> out;
        for (const tk::Obj& w : tk::call({c.drawingArea, "coords", id}).elements()) out.push_back(std::stod(w.text()));
        return out;
    }
    // Returns the option as Tk reports it, so a width reads "1.0" and not "1".
    std::string item(const Chart& c, ItemId id, const char* option) {
        return tk::callText({c.drawingArea, "itemcget", id, option});
    }
    std::string type(const Chart& c, ItemId id) { return tk::callText({c.drawingArea, "type", id}); }
    size_t itemCount(const Chart& c) { return tk::call({c.drawingArea, "find", "all"}).elements().size(); }
    // The canvas type command answers with empty text for an id that has no item, so a non-empty
    // answer means the item still exists.
    bool exists(const Chart& c, ItemId id) { return !tk::callText({c.drawingArea, "type", id}).empty(); }
    // Labels are read in the order of the ids, so tick label lists compare in drawing order.
    std::vector<std::string> texts(const Chart& c, const std::vector<ItemId>& ids) {
        std::vector<std::string> out;
        for (ItemId id : ids) out.push_back(item(c, id, "-text"));
        return out;
    }

    // A press of button 1 at a canvas position, as the pointer would make it. The window takes
    // the display's focus first, as a window manager gives it on a click; which widget inside
    // gets the keys is the chart's own doing.
    void press(const Chart& c, int x, int y) {
        tk::call({"focus", "-force", "."});
        tk::call({"event", "generate", c.drawingArea, "<ButtonPress-1>", "-x", x, "-y", y});
        // The release carries -state 256, the X Button1 mask that is set while button 1 is held,
        // as a real release would have.
        tk::call({"event", "generate", c.drawingArea, "<ButtonRelease-1>", "-x", x, "-y", y, "-state", 256});
        // Lets the chart's bindings run before the test checks the tooltip.
        tktest::update();
    }
    // Arrow keys go to the focused canvas.
    void key(const Chart& c, const char* keysym) {
        // Both press and release are sent, and update then runs the bound handler before the test
        // looks.
        tk::call({"event", "generate", c.drawingArea, "<KeyPress>", "-keysym", keysym});
        tk::call({"event", "generate", c.drawingArea, "<KeyRelease>", "-keysym", keysym});
        tktest::update();
    }

    // Path of this test's host frame, set in SetUp.
    std::string parent;
};

using Coords = std::vector<double>;

// An empty chartDictionary yields the defaults: a 500 by 500 white canvas with 50-pixel margins on
// the left and bottom.
TEST_F(ChartTest, AnEmptyRecordGivesTheDefaultChart) {
    auto c = make({});
    EXPECT_EQ(tktest::cget(c->drawingArea, "-width"), "500");
    EXPECT_EQ(tktest::cget(c->drawingArea, "-height"), "500");
    EXPECT_EQ(tktest::cget(c->drawingArea, "-background"), "white");
    EXPECT_EQ(tktest::cget(c->drawingArea, "-highlightcolor"), "gainsboro");
    EXPECT_EQ(coords(*c, *c->xAxis), (Coords{50, 450, 500, 450}));
    EXPECT_EQ(coords(*c, *c->yAxis), (Coords{50, 450, 50, 0}));
    EXPECT_EQ(item(*c, *c->xAxis, "-fill"), "steelblue");
    EXPECT_EQ(item(*c, *c->yAxis, "-width"), "1.0");
    // With no data each axis shows the range 0 to 1 as two labels, one interval by the n + 1 count
    // seen in the worked example.
    EXPECT_EQ(texts(*c, c->xTicksValues), (std::vector<std::string>{"0.0", "1.0"}));
    EXPECT_EQ(texts(*c, c->yTicksValues), (std::vector<std::string>{"0.0", "1.0"}));
    EXPECT_EQ(item(*c, *c->xLabel, "-text"), "xLabel");
    EXPECT_EQ(item(*c, *c->yLabel, "-text"), "yLabel");
    EXPECT_EQ(c->tooltipColor, "red");
    EXPECT_EQ(c->gridColor, "steelblue");
    EXPECT_TRUE(c->gridLinesX.empty());
    EXPECT_TRUE(c->gridLinesY.empty());

    // Layout: three frames, no legend; both legend variables exist all the same.
    EXPECT_EQ(tktest::gridInfo(c->containerFrame)["-sticky"], "nesw");
    EXPECT_EQ(tktest::gridInfo(c->containerFrame)["-padx"], "10");
    EXPECT_EQ(tktest::gridInfo(c->yLabelFrame)["-sticky"], "nw");
    EXPECT_EQ(tktest::gridInfo(c->yLabelFrame)["-padx"], "5");
    EXPECT_EQ(tktest::gridInfo(c->chartFrame)["-column"], "1");
    // An empty sticky leaves the chart frame centred in its cell without stretching.
    EXPECT_EQ(tktest::gridInfo(c->chartFrame)["-sticky"], "");
    EXPECT_EQ(tktest::gridInfo(c->xLabelFrame)["-column"], "2");
    EXPECT_EQ(tktest::gridInfo(c->xLabelFrame)["-row"], "1");
    EXPECT_EQ(tktest::gridInfo(c->xLabelFrame)["-sticky"], "es");
    // Exactly three children: no legend frame was made.
    EXPECT_EQ(tk::call({"winfo", "children", c->containerFrame}).elements().size(), 3u);
    EXPECT_TRUE(c->legendFrame.empty());
    // Asserted first, so the dereference below cannot touch an empty pointer.
    ASSERT_TRUE(c->legend_XLabelVar && c->legend_YLabelVar);
    EXPECT_TRUE(c->legend_XLabelVar->exists());
    for (const auto& w : {c->containerFrame, c->yLabelFrame, c->chartFrame, c->xLabelFrame})
        EXPECT_EQ(tktest::cget(w, "-background"), "white") << w;

    // No markers, no tooltip: nothing bound, and a press changes nothing.
    EXPECT_EQ(tk::callText({"bind", c->drawingArea}), "");
    // (50, 450) is the axes' corner, yet with neither markers nor the tooltip option nothing is
    // added.
    const size_t before = itemCount(*c);
    c->drawToolTip({50, 450});
    EXPECT_EQ(itemCount(*c), before);
}

// Four x intervals over a 400-pixel axis are 100 pixels apart: 50, 150, 250, 350, 450; the largest
// x, 40, gives labels 10 apart. Two y intervals put ticks at 450, 250 and 50 for 0, 2.5 and 5.
TEST_F(ChartTest, TheWorkedExampleOfFourAndTwoTicks) {
    chartDictionary o;
    o.xTicks = 4;
    o.yTicks = 2;
    o.blank = false;
    auto c = make(o, std::nullopt, ints({0, 20, 40}), nums({0.0, 2.5, 5.0}));
    EXPECT_EQ(c->xAxisDim, 400.0);
    EXPECT_EQ(c->yAxisDim, 400.0);
    ASSERT_EQ(c->xTicksLines.size(), 5u);
    const double xs[] = {50, 150, 250, 350, 450};
    for (size_t i = 0; i < 5; ++i) {
        // Each x tick mark spans 2 pixels either side of the axis at 450, and its label sits 10
        // pixels below, at 460.
        EXPECT_EQ(coords(*c, c->xTicksLines[i]), (Coords{xs[i], 448, xs[i], 452}));
        EXPECT_EQ(coords(*c, c->xTicksValues[i]), (Coords{xs[i], 460}));
        EXPECT_EQ(item(*c, c->xTicksValues[i], "-anchor"), "center");
    }
    EXPECT_EQ(texts(*c, c->xTicksValues), (std::vector<std::string>{"0.0", "10.0", "20.0", "30.0", "40.0"}));

    ASSERT_EQ(c->yTicks.size(), 3u);
    const double ys[] = {450, 250, 50};
    const char* yLabels[] = {"0.0", "2.5", "5.0"};
    for (size_t i = 0; i < 3; ++i) {
        // A y record holds the tick mark's left end (48, 2 pixels left of the axis), the tick's
        // height and its label; the label text is drawn at x 34.
        EXPECT_EQ(c->yTicks[i], (charts::TickRecord{48.0, ys[i], yLabels[i]}));
        EXPECT_EQ(coords(*c, c->yTicksLines[i]), (Coords{48, ys[i], 52, ys[i]}));
        EXPECT_EQ(coords(*c, c->yTicksValues[i]), (Coords{34, ys[i]}));
        EXPECT_EQ(item(*c, c->yTicksValues[i], "-text"), yLabels[i]);
    }
    // Drawing the y axis empties the x records; the x labels live on as items. Drawn on
    // their own, the x records hold the tick, the top of its mark and the label.
    EXPECT_TRUE(c->xTicks.empty());
    // Redrawing the x ticks refills xTicks with five records and empties yTicks, the mirror of the
    // case above.
    c->drawTicks(charts::CHART_AXIS_X, 4);
    c->drawTickValues(charts::CHART_AXIS_X, {});
    ASSERT_EQ(c->xTicks.size(), 5u);
    EXPECT_EQ(c->xTicks[0], (charts::TickRecord{50.0, 448.0, "0.0"}));
    EXPECT_EQ(c->xTicks[3], (charts::TickRecord{350.0, 448.0, "30.0"}));
    EXPECT_TRUE(c->yTicks.empty());

    // The x caption sits 1 pixel in from the right edge and 30 above the axis, anchored ne; the y
    // caption 1 pixel right of the y axis and 5 below the top, anchored nw.
    EXPECT_EQ(coords(*c, *c->xLabel), (Coords{499, 420}));
    EXPECT_EQ(item(*c, *c->xLabel, "-anchor"), "ne");
    EXPECT_EQ(coords(*c, *c->yLabel), (Coords{51, 5}));
    EXPECT_EQ(item(*c, *c->yLabel, "-anchor"), "nw");
    // 20 of a range of 40 is half the 400-pixel axis: 200. Mirrored from the axis at 450, the 200
    // pixels of 2.5 of 5 give 450 - 200 = 250.
    EXPECT_EQ(c->getPixels(20, 40, 400), 200.0);
    EXPECT_EQ(c->mirrorYPixel(c->getPixels(2.5, 5, 400)), 250.0);
    // A range of 0 gives position 0.
    EXPECT_EQ(c->getPixels(5, 0, 400), 0.0);
    std::ostringstream printed;
    {
        // Diagnostics go to printed only inside this block; -1e300 divided by 1e-300 overflows,
        // and exactly one line must be written for it.
        values::ScopedDiagnosticStream to(printed);
        EXPECT_EQ(c->getPixels(-1e300, 1e-300, 400), 0.0);  // no finite position: one line, then 0
    }
    const std::string lines = printed.str();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;

    // Three points give two segments, (0, 0) to (20, 2.5) to (40, 5) as pixels; without
    // withMarkers no markers are drawn and none recorded.
    c->plotChart();
    ASSERT_EQ(c->lines.size(), 2u);
    EXPECT_EQ(coords(*c, c->lines[0]), (Coords{50, 450, 250, 250}));
    EXPECT_EQ(coords(*c, c->lines[1]), (Coords{250, 250, 450, 50}));
    EXPECT_EQ(item(*c, c->lines[0], "-fill"), "red");
    EXPECT_TRUE(c->markers.empty());
    EXPECT_TRUE(c->markersXY.empty());
}

// Unset colours fall back on others: the tooltip on markersColor, the grid on axesColors.
TEST_F(ChartTest, OptionsTakeTheirDefaultsFromEachOther) {
    chartDictionary o;
    o.markersColor = "navy";
    o.axesColors = "black";
    o.withGrid = true;
    o.width = std::nullopt;  // a key without a value is a key not given
    auto c = make(o);
    EXPECT_EQ(c->tooltipColor, "navy");
    EXPECT_EQ(c->gridColor, "black");
    EXPECT_EQ(c->width, 500);
    ASSERT_EQ(c->gridLinesY.size(), 2u);
    ASSERT_EQ(c->gridLinesX.size(), 2u);
    // The vertical grid line at the last x tick, 450, runs from the axis up to -50, 400 pixels
    // above the top tick at 50.
    EXPECT_EQ(coords(*c, c->gridLinesY[1]), (Coords{450, 450, 450, -50}));
    EXPECT_EQ(coords(*c, c->gridLinesX[1]), (Coords{50, 50, 500, 50}));
    EXPECT_EQ(item(*c, c->gridLinesX[0], "-fill"), "black");

    // The same options again, now with explicit colours, which win over the derived ones.
    o.toolTipColor = "orange";
    o.gridColor = "gray80";
    auto d = make(o);
    EXPECT_EQ(d->tooltipColor, "orange");
    EXPECT_EQ(item(*d, d->gridLinesY[0], "-fill"), "gray80");
}

// blank defaults to true, and then no data is taken at all; the labels stay 0.0 and 1.0.
TEST_F(ChartTest, DataIsTakenOnlyWhenNotBlankAndPairsWin) {
    const Pairs pairs{{Number(1LL), Number(2LL)}, {Number(3LL), Number(4LL)}};
    auto blank = make({}, pairs, ints({7}), ints({8}));
    EXPECT_TRUE(blank->xValues.empty());
    EXPECT_EQ(texts(*blank, blank->xTicksValues), (std::vector<std::string>{"0.0", "1.0"}));

    chartDictionary o;
    o.blank = false;
    auto both = make(o, pairs, ints({7}), ints({8}));
    EXPECT_EQ(both->xValues, ints({1, 3}));
    EXPECT_EQ(both->yValues, ints({2, 4}));
    // With the default single interval the x labels span 0 to the largest x, 3.
    EXPECT_EQ(texts(*both, both->xTicksValues), (std::vector<std::string>{"0.0", "3.0"}));

    // One list alone is not data; given pairs, even empty ones, take the place of the lists.
    auto oneList = make(o, std::nullopt, ints({7}), std::nullopt);
    EXPECT_TRUE(oneList->xValues.empty());
    auto emptyPairs = make(o, Pairs{}, ints({7}), ints({8}));
    EXPECT_TRUE(emptyPairs->xValues.empty());

    // Pairs again are appended; separated lists replace.
    both->setValues(Pairs{{Number(5.5), Number(6LL)}});
    EXPECT_EQ(both->xValues, (Numbers{Number(1LL), Number(3LL), Number(5.5)}));
    both->setValues(std::nullopt, ints({9}), ints({10}));
    EXPECT_EQ(both->xValues, ints({9}));
    EXPECT_EQ(both->yValues, ints({10}));
    both->setAxisValues(5, ints({1}));  // no such axis
    EXPECT_EQ(both->xValues, ints({9}));
}

TEST_F(ChartTest, TheLegendStandsBesideTheCanvas) {
    chartDictionary o;
    o.withLegend = true;
    o.xLabelTxt = "Angle [deg]";
    // The caption carries Tcl specials, $ and brackets, which must come through as plain text with
    // no substitution.
    o.yLabelTxt = "Torque [cNm] $x [list]";
    auto c = make(o);
    EXPECT_EQ(tk::callText({"winfo", "class", c->legendFrame}), "TLabelframe");
    EXPECT_EQ(tktest::cget(c->legendFrame, "-text"), "LEGEND");
    EXPECT_EQ(tktest::gridInfo(c->legendFrame)["-column"], "3");
    EXPECT_EQ(tktest::gridInfo(c->legendFrame)["-sticky"], "ne");
    EXPECT_EQ(tktest::cget(c->legend_XLabel, "-text"), "Angle [deg]");
    EXPECT_EQ(tktest::cget(c->legend_YLabel, "-text"), "Torque [cNm] $x [list]");
    EXPECT_EQ(tktest::cget(c->legend_YLabel, "-foreground"), "steelblue");
    EXPECT_EQ(tktest::cget(c->legend_YLabel, "-anchor"), "w");
    EXPECT_EQ(item(*c, *c->yLabel, "-text"), "Torque [cNm] $x [list]");

    // New captions reach the canvas the next time the axes are drawn, never the legend.
    c->setChartLabels("t [s]", "F [N]");
    c->clearChart();
    c->drawAxes();
    EXPECT_EQ(item(*c, *c->xLabel, "-text"), "t [s]");
    EXPECT_EQ(tktest::cget(c->legend_XLabel, "-text"), "Angle [deg]");
}

// Each refused construction throws, and the last check shows the parent frame holds no leftover
// widget from any of them.
TEST_F(ChartTest, RefusedInputsLeaveNothingHalfBuilt) {
    chartDictionary zeroX;
    zeroX.xTicks = 0;
    EXPECT_THROW(make(zeroX), std::invalid_argument);
    chartDictionary zeroY;
    zeroY.yTicks = 0;
    EXPECT_THROW(make(zeroY), std::invalid_argument);

    chartDictionary data;
    data.blank = false;
    // Two x values against one y value.
    EXPECT_THROW(make(data, std::nullopt, ints({1, 2}), ints({1})), std::invalid_argument);
    EXPECT_THROW(make(data, Pairs{{Number(1LL), Number(std::numeric_limits<double>::infinity())}}),
                 std::invalid_argument);
    chartDictionary badColour;
    // An unknown colour is refused by Tk itself, so it surfaces as tk::Error.
    badColour.axesColors = "no-such-colour";
    EXPECT_THROW(make(badColour), tk::Error);
    EXPECT_EQ(tk::callText({"winfo", "children", parent}), "");

    // After construction: refused data changes nothing, a bad plot draws nothing.
    auto c = make(data, std::nullopt, ints({1, 2}), ints({3, 4}));
    // A NaN, and below lists of unequal length, are refused and the old y values stay.
    EXPECT_THROW(c->setAxisValues(charts::CHART_AXIS_Y, nums({1.0, std::nan("")})), std::invalid_argument);
    EXPECT_THROW(c->setValues(std::nullopt, ints({1}), ints({1, 2})), std::invalid_argument);
    EXPECT_EQ(c->yValues, ints({3, 4}));
    // One y value against two x values is accepted here, but plotting then throws and adds no
    // item.
    c->setAxisValues(charts::CHART_AXIS_Y, ints({3}));
    const size_t before = itemCount(*c);
    EXPECT_THROW(c->plotChart(), std::invalid_argument);
    EXPECT_EQ(itemCount(*c), before);
    EXPECT_THROW(c->drawTicks(charts::CHART_AXIS_X, 0), std::invalid_argument);
    // The x records are gone once the y axis is drawn: labelling them again is refused.
    c->drawTicks(charts::CHART_AXIS_Y, 1);
    EXPECT_THROW(c->drawTickValues(charts::CHART_AXIS_X, c->xValues), std::logic_error);
}

// The pairs are in unsorted order and are drawn in that order.
TEST_F(ChartTest, PlotDrawsSegmentsAndMarkersAndClearLeavesTheAxes) {
    chartDictionary o;
    o.blank = false;
    o.withMarkers = charts::CHART_MARKERTYPE_CROSS;
    o.withGrid = true;
    o.markersColor = "blue";
    auto c = make(o, Pairs{{Number(0LL), Number(0LL)}, {Number(40LL), Number(10LL)}, {Number(20LL), Number(5LL)}});
    c->plotChart();
    ASSERT_EQ(c->lines.size(), 2u);
    EXPECT_EQ(coords(*c, c->lines[1]), (Coords{450, 50, 250, 250}));  // list order, not sorted
    ASSERT_EQ(c->markers.size(), 6u);
    // Each point has two marker strokes, so markers 2 and 3 belong to point 1 at (450, 50), each
    // arm 4 pixels long.
    EXPECT_EQ(coords(*c, c->markers[2]), (Coords{446, 50, 454, 50}));
    EXPECT_EQ(coords(*c, c->markers[3]), (Coords{450, 46, 450, 54}));
    EXPECT_EQ(item(*c, c->markers[3], "-fill"), "blue");
    EXPECT_EQ(c->markersXY, (std::vector<charts::Point>{{50, 450}, {450, 50}, {250, 250}}));
    // Every marker lies above the segments that meet at its point.
    EXPECT_GT(c->markers[2], c->lines[1]);

    // A second clear changes nothing; only the two axes remain, the captions are gone and the data
    // is kept.
    c->clearChart();
    c->clearChart();
    EXPECT_EQ(tk::call({c->drawingArea, "find", "all"}).elements().size(), 2u);
    EXPECT_TRUE(exists(*c, *c->xAxis));
    EXPECT_TRUE(exists(*c, *c->yAxis));
    EXPECT_FALSE(c->xLabel);
    EXPECT_TRUE(c->markersXY.empty());
    EXPECT_EQ(c->xValues.size(), 3u);

    // A single circle-marked point: no segment, one oval.
    chartDictionary one;
    one.blank = false;
    one.withMarkers = charts::CHART_MARKERTYPE_CIRCLE;
    // A single point is the maximum of both axes, so it lands at (450, 50) and its oval spans 4
    // pixels each way.
    auto d = make(one, Pairs{{Number(2.0), Number(3.0)}});
    d->plotChart();
    EXPECT_TRUE(d->lines.empty());
    ASSERT_EQ(d->markers.size(), 1u);
    EXPECT_EQ(type(*d, d->markers[0]), "oval");
    EXPECT_EQ(coords(*d, d->markers[0]), (Coords{446, 46, 454, 54}));
}

// A chart with cross markers and the tooltip on points at whole pixels:
// (0, 0) -> (50, 450), (10, 1.5) -> (150, 330), (20, 2.5) -> (250, 250), (40, 5) -> (450, 50).
class ChartTooltipTest : public ChartTest {
protected:
    // Plots and updates before returning, so the items and bindings exist before the first press.
    std::unique_ptr<Chart> tooltipChart(int markerType = charts::CHART_MARKERTYPE_CROSS) {
        chartDictionary o;
        o.blank = false;
        o.withMarkers = markerType;
        o.withToolTip = true;
        o.toolTipColor = "darkgreen";
        auto c =
            make(o, std::nullopt, ints({0, 10, 20, 40}), Numbers{Number(0LL), Number(1.5), Number(2.5), Number(5LL)});
        c->plotChart();
        tktest::update();
        return c;
    }
    // The tooltip is shown at point i of markersXY with its text, box and highlight marker.
    void expectShownAt(const Chart& c, size_t i, const std::string& text) {
        ASSERT_TRUE(c.tooltipText && c.tooltipRectangle && c.tooltipTextBounds);
        EXPECT_EQ(c.toolTipMarkerInd, i);
        const charts::Point p = c.markersXY[i];
        EXPECT_EQ(c.toolTipX, p.x);
        EXPECT_EQ(c.toolTipY, p.y);
        EXPECT_EQ(item(c, *c.tooltipText, "-text"), text);
        EXPECT_EQ(item(c, *c.tooltipText, "-fill"), "darkgreen");
        EXPECT_EQ(item(c, *c.tooltipRectangle, "-outline"), "darkgreen");
        const auto& b = *c.tooltipTextBounds;
        // The expected place is computed from the text's measured bounds and the canvas width, so
        // the test does not depend on the font's size.
        const auto place = charts::tooltipPlace(p.x, p.y, double(b[2] - b[0]), double(b[3] - b[1]), c.width);
        EXPECT_EQ(coords(c, *c.tooltipRectangle),
                  (Coords{place.boxLeft, place.boxTop, place.boxRight, place.boxBottom}));
        EXPECT_EQ(coords(c, *c.tooltipText), (Coords{place.text.x, place.text.y}));
        ASSERT_EQ(c.toolTipMarker.size(), 2u);
        // The highlight is a cross of 4-pixel arms, like the chart's markers.
        EXPECT_EQ(coords(c, c.toolTipMarker[0]), (Coords{p.x - 4, p.y, p.x + 4, p.y}));
        EXPECT_EQ(coords(c, c.toolTipMarker[1]), (Coords{p.x, p.y - 4, p.x, p.y + 4}));
        // The highlight lies on top of everything.
        EXPECT_EQ(tk::call({c.drawingArea, "find", "all"}).elements().back().text(),
                  std::to_string(c.toolTipMarker[1]));
    }
    // All three handles must be empty and the highlight gone.
    void expectNoneShown(const Chart& c) {
        EXPECT_FALSE(c.tooltipText);
        EXPECT_FALSE(c.tooltipRectangle);
        EXPECT_FALSE(c.tooltipTextBounds);
        EXPECT_TRUE(c.toolTipMarker.empty());
    }
};

TEST_F(ChartTooltipTest, APressOnAPointShowsItsValuesAndGivesTheCanvasTheFocus) {
    auto c = tooltipChart();
    const size_t plotted = itemCount(*c);
    press(*c, 154, 326);  // 4 pixels off in both directions: still the point
    EXPECT_EQ(tk::callText({"focus"}), c->drawingArea);
    expectShownAt(*c, 1, " ( X=10, Y=1.5 ) ");
    // Four new items: text, box and the highlight's two strokes.
    EXPECT_EQ(itemCount(*c), plotted + 4);
    // With a 1 by 1 text the box bottom equals the real one, so the bottom depends on the point
    // alone.
    const auto place = charts::tooltipPlace(150, 330, 1, 1, 500);
    EXPECT_EQ(coords(*c, *c->tooltipRectangle)[3], place.boxBottom);  // 4 px above the point

    // 5 pixels off meets nothing: the tooltip goes, the press position stays.
    press(*c, 155, 330);
    expectNoneShown(*c);
    EXPECT_EQ(c->toolTipX, 155);
    EXPECT_EQ(c->toolTipY, 330);
    EXPECT_EQ(itemCount(*c), plotted);
    // Now the arrow keys do nothing until a press selects a point again.
    key(*c, "Right");
    expectNoneShown(*c);

    press(*c, 450, 50);  // the last point: its box must go left of it
    expectShownAt(*c, 3, " ( X=40, Y=5 ) ");
    // The point is at x 450, so the box's right edge stays left of 455.
    EXPECT_LT(coords(*c, *c->tooltipRectangle)[2], 455);
    EXPECT_EQ(tk::callText({"focus"}), c->drawingArea);
}

// Left on the first point and Right on the last leave the tooltip where it is.
TEST_F(ChartTooltipTest, ArrowKeysStepFromPointToPointAndStopAtTheEnds) {
    auto c = tooltipChart();
    press(*c, 50, 450);
    expectShownAt(*c, 0, " ( X=0, Y=0 ) ");
    const size_t shown = itemCount(*c);
    key(*c, "Left");
    expectShownAt(*c, 0, " ( X=0, Y=0 ) ");
    key(*c, "Right");
    expectShownAt(*c, 1, " ( X=10, Y=1.5 ) ");
    key(*c, "Right");
    key(*c, "Right");
    expectShownAt(*c, 3, " ( X=40, Y=5 ) ");
    key(*c, "Right");
    expectShownAt(*c, 3, " ( X=40, Y=5 ) ");
    key(*c, "Left");
    expectShownAt(*c, 2, " ( X=20, Y=2.5 ) ");
    EXPECT_EQ(itemCount(*c), shown);  // each step removes the old tooltip

    // Clearing removes the tooltip; the keys then do nothing.
    c->clearChart();
    expectNoneShown(*c);
    // Clearing keeps the index of the last shown point.
    EXPECT_EQ(c->toolTipMarkerInd, 2u);
    key(*c, "Left");
    expectNoneShown(*c);
    // Cancelling twice with no tooltip is harmless; the two axes remain.
    c->cancelToolTip();
    c->cancelToolTip();
    EXPECT_EQ(itemCount(*c), 2u);
}

TEST_F(ChartTooltipTest, CircleMarkersGetADiscAndShrunkenDataIsNeverReadPastItsEnd) {
    // With circle markers the highlight is one filled oval in the tooltip colour, 4 pixels each
    // way.
    auto c = tooltipChart(charts::CHART_MARKERTYPE_CIRCLE);
    press(*c, 250, 250);
    ASSERT_EQ(c->toolTipMarker.size(), 1u);
    EXPECT_EQ(type(*c, c->toolTipMarker[0]), "oval");
    EXPECT_EQ(coords(*c, c->toolTipMarker[0]), (Coords{246, 246, 254, 254}));
    EXPECT_EQ(item(*c, c->toolTipMarker[0], "-fill"), "darkgreen");

    // The caller drops data without plotting again: the keys and presses stay within the lists.
    c->setValues(std::nullopt, ints({0, 10}), ints({0, 1}));
    key(*c, "Right");
    // The index stays at 2, past the end of the two remaining values, and nothing is read there.
    EXPECT_EQ(c->toolTipMarkerInd, 2u);
    // (450, 50) was the old last point; it is no longer data, so nothing is shown.
    press(*c, 450, 50);
    expectNoneShown(*c);
    press(*c, 50, 450);
    EXPECT_EQ(item(*c, *c->tooltipText, "-text"), " ( X=0, Y=0 ) ");
    key(*c, "Right");
    EXPECT_EQ(item(*c, *c->tooltipText, "-text"), " ( X=10, Y=1 ) ");
    // At the last of the two points Right keeps the index at 1.
    key(*c, "Right");
    EXPECT_EQ(c->toolTipMarkerInd, 1u);
    // No handler may have raised a Tcl error along the way.
    EXPECT_TRUE(tktest::takeBackgroundErrors().empty());
}

TEST_F(ChartTooltipTest, WithoutTheTooltipOptionNothingIsBoundAndADeadChartUnbinds) {
    chartDictionary o;
    o.blank = false;
    o.withToolTip = true;  // without markers: nothing bound
    auto c = make(o, Pairs{{Number(1LL), Number(1LL)}});
    c->plotChart();
    EXPECT_EQ(tk::callText({"bind", c->drawingArea}), "");

    // The tooltip chart binds the press; destroying the Chart must remove its bindings from the
    // canvas.
    auto t = tooltipChart();
    const std::string canvas = t->drawingArea;
    EXPECT_NE(tk::callText({"bind", canvas, "<ButtonPress-1>"}), "");
    t.reset();
    EXPECT_EQ(tk::callText({"bind", canvas, "<ButtonPress-1>"}), "");
    EXPECT_EQ(tk::callText({"bind", canvas, "<Right>"}), "");
    // A press on the canvas after the Chart is gone must raise no background error.
    tk::call({"event", "generate", canvas, "<ButtonPress-1>", "-x", 50, "-y", 450});
    tktest::update();
    EXPECT_TRUE(tktest::takeBackgroundErrors().empty());
}

}  // namespace
