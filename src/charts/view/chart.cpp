/*
 * Builds an x/y line chart out of Tk widgets and canvas items, keeping each item's canvas id in
 * member lists so later calls can delete them. The constructor checks the tick counts, stores any
 * data unless the chart is blank, then drawBlank lays out the frames, an optional legend and the
 * canvas, and draws both axes. Each axis is drawn in a fixed order: its line, then its ticks
 * (which fill the tick records), then its tick values (which read those records), then its
 * caption. plotChart adds the curve and markers later. A press, Left or Right shows a tooltip over
 * the nearest marker, using markersXY, whose positions line up with the data indexes.
 */
#include "charts/view/chart.h"

#include "tk/interp.h"
#include "tk/widgets.h"
#include "values/diagnostics.h"
#include "values/parse.h"
#include "values/stored_value.h"

#include <algorithm>
#include <stdexcept>

namespace charts {

namespace {

// Used both for the measuring pass and the final text in showToolTip, so the box sized from the
// first pass fits the second.
constexpr char kTooltipFont[] = "Calibri 13";
// Each tick line runs from origin minus this to origin plus this, so it is centred on its axis.
constexpr double kHalfTick = CHART_TICK_DIM / 2.0;

// Rejects only 0; a negative count passes here and makes drawTickValues return without drawing.
void requireTicks(int count, const char* key) {
    if (count == 0) {
        throw std::invalid_argument(std::string("chart option \"") + key +
                                    "\" is 0: an axis needs at least one tick interval");
    }
}

// Any value other than CHART_AXIS_X reads as "y".
const char* axisName(int axis) { return axis == CHART_AXIS_X ? "x" : "y"; }

}  // namespace

// The defaults for tooltipColor and gridColor read markersColor and axesColors, which are
// initialised first only because the header declares them earlier; reordering those members would
// make these defaults read empty strings.
Chart::Chart(std::string parent, const chartDictionary& o, std::optional<Pairs> values, std::optional<Numbers> xs,
             std::optional<Numbers> ys)
    : bg(o.bg.value_or(kChartWhite)),
      height(o.height.value_or(500)),
      width(o.width.value_or(500)),
      xTicksNumber(o.xTicks.value_or(1)),
      yTicksNumber(o.yTicks.value_or(1)),
      xLabelTxt(o.xLabelTxt.value_or("xLabel")),
      yLabelTxt(o.yLabelTxt.value_or("yLabel")),
      xAxisVerticalMargin(o.xAxisVerticalMargin.value_or(50)),
      yAxisHorizontalMargin(o.yAxisHorizontalMargin.value_or(50)),
      axesColors(o.axesColors.value_or(kChartBlue)),
      lineColor(o.lineColor.value_or(kChartRed)),
      withMarkers(o.withMarkers.value_or(CHART_MARKERTYPE_NONE)),
      markersColor(o.markersColor.value_or(kChartRed)),
      blank(o.blank.value_or(true)),
      withLegend(o.withLegend.value_or(false)),
      withToolTip(o.withToolTip.value_or(false)),
      tooltipColor(o.toolTipColor.value_or(markersColor)),
      withGrid(o.withGrid.value_or(false)),
      gridColor(o.gridColor.value_or(axesColors)),
      parentFrame(std::move(parent)) {
    // Refused before anything is built, so a failed chart leaves nothing behind.
    requireTicks(xTicksNumber, "xTicks");
    // Data is stored before drawBlank, so the tick values drawn with the axes already reflect it;
    // lists of unequal length throw here, before any widget exists.
    requireTicks(yTicksNumber, "yTicks");
    if (!blank) setValues(values, xs, ys);
    try {
        // The parent was moved into parentFrame above, and drawBlank reads that member rather than
        // its argument.
        drawBlank(parentFrame, o);
        // Handlers are bound only when both markers and the tooltip are on; without markers there
        // is nothing to hit.
        if (withMarkers != CHART_MARKERTYPE_NONE && withToolTip) bindHandlers();
    } catch (...) {
        // Whatever drawBlank managed to create lives under containerFrame, so destroying it
        // removes the partial chart; an error from that cleanup is swallowed so the original
        // exception is the one rethrown.
        try {
            if (!containerFrame.empty() && tk::windowExists(containerFrame)) tk::call({"destroy", containerFrame});
        } catch (const std::exception&) {}
        throw;
    }
}

// Unbinding is attempted only if bindHandlers finished and an interpreter is still current, and
// only while the canvas still exists.
Chart::~Chart() {
    if (!bound_ || !tk::Interp::currentOrNull()) return;
    try {
        if (tk::windowExists(drawingArea)) unbindHandlers();
    } catch (const std::exception&) {
        // The interpreter is going away; the canvas goes with it.
    }
}

// A new Frame is built from the current size and margins on every call, so changing those public
// members affects the next drawing.
Frame Chart::frame() const { return Frame{width, height, xAxisVerticalMargin, yAxisHorizontalMargin}; }

// Tk's result for a canvas create is the new item's integer id.
ItemId Chart::create(std::vector<tk::Word> words) { return tk::callInt(words); }

// createItem places four coordinates between head and tail, so one item has at most 3 + 4 + 4 = 11
// words.
struct Chart::ItemWords {
    std::array<tk::Obj, 3> head;  // canvas, "create", type
    std::vector<tk::Obj> tail;    // -fill colour [-width 1]
};

Chart::ItemWords Chart::itemWords(const char* type, const std::string& color, bool withWidth) const {
    ItemWords w{{tk::Word(drawingArea).obj(), tk::Word("create").obj(), tk::Word(type).obj()},
                {tk::Word("-fill").obj(), tk::Word(color).obj()}};
    if (withWidth) {
        w.tail.push_back(tk::Word("-width").obj());
        w.tail.push_back(tk::Word(1).obj());
    }
    return w;
}

// The coordinate objects stay alive in coords until the call returns; the result must parse as an
// integer id, or tk::Error is thrown with the text Tk gave.
ItemId Chart::createItem(const ItemWords& words, double x0, double y0, double x1, double y1) {
    const tk::Obj coords[] = {tk::Obj(Tcl_NewDoubleObj(x0)), tk::Obj(Tcl_NewDoubleObj(y0)),
                              tk::Obj(Tcl_NewDoubleObj(x1)), tk::Obj(Tcl_NewDoubleObj(y1))};
    std::array<Tcl_Obj*, 11> objv{};
    std::size_t n = 0;
    for (const tk::Obj& o : words.head) objv[n++] = o.get();
    for (const tk::Obj& o : coords) objv[n++] = o.get();
    for (const tk::Obj& o : words.tail) objv[n++] = o.get();
    // For a line item with width the words run: canvas, create, line, x0, y0, x1, y1, -fill,
    // colour, -width, 1.
    const std::string id = tk::callObjv(static_cast<int>(n), objv.data()).text();
    if (const std::optional<long long> v = values::parseInt(id)) return *v;
    throw tk::Error("the canvas gave no item id but \"" + id + "\"");
}

// The id is passed to the canvas delete command as it stands.
void Chart::deleteItem(ItemId id) { tk::call({drawingArea, "delete", id}); }

// ---------------------------------------------------------------------------------------------
// Axes and scale

double Chart::mirrorX(double xVal) const { return width - xVal; }

// Delegated to Frame, so the flip uses the same height and margins as the rest of the layout.
double Chart::mirrorYPixel(double yVal) const { return frame().mirrorYPixel(yVal); }

// The x axis runs from the origin to the right edge at width, the y axis from the origin up to
// pixel row 0. An axis value other than the two constants draws nothing.
void Chart::drawAxis(int axis) {
    const Point o = frame().origin();
    if (axis == CHART_AXIS_X) {
        // The axis length is recorded for each drawing; Frame computes it from the current size
        // and margins.
        xAxisDim = frame().xAxisDim();
        xAxis = create({drawingArea, "create", "line", o.x, o.y, width, o.y, "-fill", axesColors, "-width", 1});
        drawTicks(CHART_AXIS_X, xTicksNumber);
        drawTickValues(CHART_AXIS_X, xValues);
        drawAxisLabel(CHART_AXIS_X);
    } else if (axis == CHART_AXIS_Y) {
        yAxisDim = frame().yAxisDim();
        yAxis = create({drawingArea, "create", "line", o.x, o.y, o.x, 0, "-fill", axesColors, "-width", 1});
        drawTicks(CHART_AXIS_Y, yTicksNumber);
        drawTickValues(CHART_AXIS_Y, yValues);
        drawAxisLabel(CHART_AXIS_Y);
    }
}

void Chart::drawAxes() {
    drawAxis(CHART_AXIS_X);
    drawAxis(CHART_AXIS_Y);
}

// scaleOffset yields no value when the result is not finite; that case writes a diagnostic line
// and returns 0 so drawing can go on.
double Chart::getPixels(double val, double maxVal, double pixelMax) const {
    if (const auto pixels = scaleOffset(val, maxVal, pixelMax)) return *pixels;
    values::writeDiagnosticLine("value " + values::formatDouble(val) + " against the largest value " +
                                values::formatDouble(maxVal) + " gives no finite pixel position");
    return 0.0;
}

// Both record lists are cleared whatever the axis, so after drawing the y axis only y records
// remain; drawTickValues must therefore run for an axis right after its drawTicks, as drawAxis
// does.
void Chart::drawTicks(int axis, int nTicks) {
    xTicks.clear();
    yTicks.clear();
    gridLinesX.clear();
    const Point o = frame().origin();
    // drawTickValues later requires at least nTicks + 1 records, one for each end of every
    // interval.
    const std::vector<double> positions = frame().tickPositions(axis, nTicks);
    for (const double pos : positions) {
        if (axis == CHART_AXIS_X) {
            // An x record keeps the tick's x and the top of the tick mark; its value text is
            // filled in by drawTickValues.
            xTicks.emplace_back(pos, o.y - kHalfTick, std::string());
            xTicksLines.push_back(create({drawingArea, "create", "line", pos, o.y - kHalfTick, pos, o.y + kHalfTick,
                                          "-fill", axesColors, "-width", 1}));
            if (withGrid) {
                // Vertical grid lines rise from the axis to mirrorYPixel(height).
                gridLinesY.push_back(create({drawingArea, "create", "line", pos, o.y, pos, mirrorYPixel(height),
                                             "-fill", gridColor, "-width", 1}));
            }
        } else {
            yTicks.emplace_back(o.x - kHalfTick, pos, std::string());
            yTicksLines.push_back(create({drawingArea, "create", "line", o.x - kHalfTick, pos, o.x + kHalfTick, pos,
                                          "-fill", axesColors, "-width", 1}));
            if (withGrid) {
                gridLinesX.push_back(
                    create({drawingArea, "create", "line", o.x, pos, width, pos, "-fill", gridColor, "-width", 1}));
            }
        }
    }
}

// Labels come from xValues or yValues, never from the argument.
void Chart::drawTickValues(int axis, const Numbers& /*values: the labels come from the chart's own data*/) {
    if (axis != CHART_AXIS_X && axis != CHART_AXIS_Y) return;
    const bool isX = axis == CHART_AXIS_X;
    const int n = isX ? xTicksNumber : yTicksNumber;
    const Numbers& data = isX ? xValues : yValues;
    std::vector<TickRecord>& records = isX ? xTicks : yTicks;
    // Checked again because xTicksNumber and yTicksNumber are public and may have changed since
    // construction.
    requireTicks(n, isX ? "xTicks" : "yTicks");
    if (n < 0) return;
    // For example, n = 4 intervals need 5 records; fewer means drawTicks did not run first for
    // this axis, and a logic_error is thrown.
    if (records.size() < static_cast<std::size_t>(n) + 1) {
        throw std::logic_error(std::string("the ") + axisName(axis) + " ticks must be drawn before their values (" +
                               std::to_string(records.size()) + " of " + std::to_string(n + 1) + " recorded)");
    }
    // With no data the largest value is taken as n itself, so the labels still run over a scale.
    const double maxVal = data.empty() ? static_cast<double>(n) : largest(data);
    std::vector<std::string> texts;
    // All texts are formatted before any item is created, so a failure here leaves no partial row
    // of labels.
    for (int cnt = 0; cnt <= n; ++cnt) texts.push_back(labelText(tickValue(maxVal, n, cnt)));
    for (int cnt = 0; cnt <= n; ++cnt) {
        TickRecord& record = records[static_cast<std::size_t>(cnt)];
        std::get<CHART_TICK_VAL_IND>(record) = texts[static_cast<std::size_t>(cnt)];
        const double rx = std::get<CHART_TICK_XPOS_IND>(record);
        const double ry = std::get<CHART_TICK_YPOS_IND>(record);
        if (isX) {
            // x values sit 12 pixels below the tick top; y values sit 14 pixels to the left of the
            // tick start.
            xTicksValues.push_back(create({drawingArea, "create", "text", rx, ry + 12, "-text",
                                           texts[static_cast<std::size_t>(cnt)], "-fill", axesColors}));
        } else {
            yTicksValues.push_back(create({drawingArea, "create", "text", rx - 14, ry, "-text",
                                           texts[static_cast<std::size_t>(cnt)], "-fill", axesColors}));
        }
    }
}

void Chart::drawAxisLabel(int axis) {
    if (axis == CHART_AXIS_X) {
        // The x caption needs the x axis item; the y caption has no such check.
        if (!xAxis) return;
        // Anchored at its north-east corner at the right edge; with a margin of 50 its top is at
        // mirrorYPixel(30), inside the bottom margin.
        xLabel = create({drawingArea, "create", "text", width - 1, mirrorYPixel(5 + xAxisVerticalMargin / 2.0), "-text",
                         xLabelTxt, "-anchor", "ne", "-fill", axesColors});
    } else if (axis == CHART_AXIS_Y) {
        yLabel = create({drawingArea, "create", "text", yAxisHorizontalMargin + 1, 5, "-text", yLabelTxt, "-anchor",
                         "nw", "-fill", axesColors});
    }
}

// ---------------------------------------------------------------------------------------------
// Data

void Chart::setValues(const std::optional<Pairs>& values, const std::optional<Numbers>& xs,
                      const std::optional<Numbers>& ys) {
    // Both extracted lists are checked before either member changes, so a bad pair leaves the
    // stored data as it was.
    if (values) {
        Numbers newX, newY;
        newX.reserve(values->size());
        newY.reserve(values->size());
        for (const auto& [x, y] : *values) {
            newX.push_back(x);
            newY.push_back(y);
        }
        requireFinite(newX, "x");
        requireFinite(newY, "y");
        xValues.insert(xValues.end(), newX.begin(), newX.end());
        yValues.insert(yValues.end(), newY.begin(), newY.end());
    } else if (xs && ys) {
        // Only the separated form checks lengths; appended pairs keep the two lists equal by
        // construction.
        if (xs->size() != ys->size()) {
            throw std::invalid_argument("chart data: " + std::to_string(xs->size()) + " x values but " +
                                        std::to_string(ys->size()) + " y values");
        }
        requireFinite(*xs, "x");
        requireFinite(*ys, "y");
        // Replaces both lists; setAxisValues checks finiteness again on each.
        setAxisValues(CHART_AXIS_X, *xs);
        setAxisValues(CHART_AXIS_Y, *ys);
    }
}

// Replaces one list with no length check against the other, so the two lists may differ
// afterwards; plotChart and gotoMarker are written to cope.
void Chart::setAxisValues(int axis, Numbers values) {
    if (axis != CHART_AXIS_X && axis != CHART_AXIS_Y) return;
    requireFinite(values, axisName(axis));
    (axis == CHART_AXIS_X ? xValues : yValues) = std::move(values);
}

// ---------------------------------------------------------------------------------------------
// Frames

void Chart::drawBlank(const std::string& /*parent: kept at construction*/, const chartDictionary& /*options*/) {
    // A unique child name lets several charts share one parent.
    containerFrame = tk::childPath(parentFrame, tk::uniqueName("chart"));
    tk::call({"frame", containerFrame, "-background", kChartWhite});
    tk::call({"grid", containerFrame, "-column", 0, "-row", 0, "-sticky", "nsew", "-padx", 10, "-pady", 10});

    // Layout grid: y caption frame in column 0, canvas frame in column 1, x caption frame in
    // column 2 of row 1, legend in column 3.
    yLabelFrame = tk::childPath(containerFrame, "yLabelFrame");
    tk::call({"frame", yLabelFrame, "-background", kChartWhite});
    tk::call({"grid", yLabelFrame, "-column", 0, "-row", 0, "-sticky", "nw", "-padx", 5});

    chartFrame = tk::childPath(containerFrame, "chartFrame");
    tk::call({"frame", chartFrame, "-background", kChartWhite});
    tk::call({"grid", chartFrame, "-column", 1, "-row", 0});

    xLabelFrame = tk::childPath(containerFrame, "xLabelFrame");
    tk::call({"frame", xLabelFrame, "-background", kChartWhite});
    tk::call({"grid", xLabelFrame, "-column", 2, "-row", 1, "-sticky", "es", "-pady", 5});

    // Both variables exist even without a legend, so their names are always valid.
    legend_XLabelVar.emplace();
    legend_YLabelVar.emplace();
    if (withLegend) {
        legendFrame = tk::childPath(containerFrame, "legendFrame");
        tk::call({"ttk::labelframe", legendFrame, "-text", "LEGEND", "-borderwidth", 2, "-padding", 5});
        tk::call({"grid", legendFrame, "-column", 3, "-row", 0, "-padx", 10, "-sticky", "en"});
        legend_XLabel = tk::childPath(legendFrame, "xLabel");
        tk::call({"label", legend_XLabel, "-textvariable", legend_XLabelVar->name(), "-foreground", kChartBlue,
                  "-anchor", "w", "-background", kChartWhite});
        tk::call({"grid", legend_XLabel, "-column", 0, "-row", 0, "-sticky", "nsew"});
        legend_XLabelVar->set(xLabelTxt);
        legend_YLabel = tk::childPath(legendFrame, "yLabel");
        tk::call({"label", legend_YLabel, "-textvariable", legend_YLabelVar->name(), "-foreground", kChartBlue,
                  "-anchor", "w", "-background", kChartWhite});
        tk::call({"grid", legend_YLabel, "-column", 0, "-row", 1, "-sticky", "nsew"});
        legend_YLabelVar->set(yLabelTxt);
    }

    // The canvas is the only child of chartFrame and is the target of every item call and binding.
    drawingArea = tk::childPath(chartFrame, "drawingArea");
    tk::call(
        {"canvas", drawingArea, "-width", width, "-height", height, "-background", bg, "-highlightcolor", "gainsboro"});
    tk::call({"grid", drawingArea, "-column", 0, "-row", 0, "-sticky", "nsew"});

    // Drawing the axes last means the canvas exists before any item is created.
    drawAxis(CHART_AXIS_X);
    drawAxis(CHART_AXIS_Y);
}

// ---------------------------------------------------------------------------------------------
// Curve and markers

void Chart::drawMarker(double x, double y, int markerType, const std::string& color) {
    // Builds its words for this one marker; plotChart uses the other overload to reuse words
    // across points.
    drawMarker(x, y, markerType, itemWords("line", color, true), itemWords("oval", color, false));
}

void Chart::drawMarker(double x, double y, int markerType, const ItemWords& cross, const ItemWords& circle) {
    // d is half a marker's width: a cross spans 2d each way, a circle fits a 2d by 2d box.
    constexpr int d = CHART_TICK_DIM;
    if (markerType == CHART_MARKERTYPE_CROSS) {
        // A cross takes two items, horizontal first, but one markersXY entry, so markersXY indexes
        // line up with data indexes while markers does not. A type other than cross or circle
        // draws and records nothing.
        markers.push_back(createItem(cross, x - d, y, x + d, y));
        markers.push_back(createItem(cross, x, y - d, x, y + d));
        markersXY.push_back({x, y});
    } else if (markerType == CHART_MARKERTYPE_CIRCLE) {
        // The oval's box is given corner to corner, centred on (x, y).
        markers.push_back(createItem(circle, x - d, y + d, x + d, y - d));
        markersXY.push_back({x, y});
    }
}

void Chart::plotChart() {
    if (xValues.empty() || yValues.empty()) return;
    // Every position first: bad data draws nothing at all.
    const std::vector<Point> points = frame().curvePoints(xValues, yValues);
    // The unchanging words are made once for the whole plot; only coordinates differ between
    // items.
    const ItemWords segment = itemWords("line", lineColor, true);
    const ItemWords cross = itemWords("line", markersColor, true);
    const ItemWords circle = itemWords("oval", markersColor, false);
    // N points give N − 1 segments and N markers; for example 3 points with crosses make 2 lines
    // and 6 marker items.
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point& s = points[i];
        if (i + 1 < points.size()) {
            const Point& e = points[i + 1];
            lines.push_back(createItem(segment, s.x, s.y, e.x, e.y));
        }
        if (withMarkers == CHART_MARKERTYPE_CIRCLE) {
            drawMarker(s.x, s.y, CHART_MARKERTYPE_CIRCLE, cross, circle);
        } else if (withMarkers == CHART_MARKERTYPE_CROSS) {
            drawMarker(s.x, s.y, CHART_MARKERTYPE_CROSS, cross, circle);
        }
    }
}

// Only the stored texts change; existing captions and legend labels stay until redrawn.
void Chart::setChartLabels(std::string xText, std::string yText) {
    xLabelTxt = std::move(xText);
    yLabelTxt = std::move(yText);
}

void Chart::deleteChartLabels() {
    // Deletes the caption items but keeps their ids; clearChart resets them afterwards.
    if (xLabel) deleteItem(*xLabel);
    if (yLabel) deleteItem(*yLabel);
}

void Chart::clearChartElements(const std::vector<ItemId>& chartElements) {
    for (const ItemId id : chartElements) deleteItem(id);
}

// Deletes markers, tick lines, tick values, curve segments, captions and the tooltip, and empties
// their lists; the axis lines stay.
void Chart::clearChart() {
    clearChartElements(markers);
    markers.clear();
    markersXY.clear();
    for (std::vector<ItemId>* items : {&xTicksLines, &xTicksValues, &yTicksLines, &yTicksValues, &lines}) {
        clearChartElements(*items);
        items->clear();
    }
    deleteChartLabels();
    yLabel.reset();
    xLabel.reset();
    cancelToolTip();
    if (withGrid) {
        clearChartElements(gridLinesX);
        clearChartElements(gridLinesY);
    }
}

// ---------------------------------------------------------------------------------------------
// Tooltip

void Chart::drawToolTipMarker() {
    // Draws the highlighted marker at toolTipX/toolTipY, shape chosen by withMarkers, in the
    // tooltip colour.
    if (!withToolTip) return;
    constexpr int d = CHART_TICK_DIM;
    const double x = toolTipX;
    const double y = toolTipY;
    if (withMarkers == CHART_MARKERTYPE_CROSS) {
        const ItemId h =
            create({drawingArea, "create", "line", x - d, y, x + d, y, "-width", 1, "-fill", tooltipColor});
        const ItemId v =
            create({drawingArea, "create", "line", x, y - d, x, y + d, "-width", 1, "-fill", tooltipColor});
        toolTipMarker = {h, v};
    } else if (withMarkers == CHART_MARKERTYPE_CIRCLE) {
        toolTipMarker = {create({drawingArea, "create", "oval", x - d, y + d, x + d, y - d, "-fill", tooltipColor})};
    }
}

void Chart::showToolTip(const std::string& text) {
    const double x = toolTipX;
    const double y = toolTipY;
    // Measured first, at the point, then drawn again where the box leaves room for it.
    tooltipText = create({drawingArea, "create", "text", x, y, "-text", text, "-anchor", "nw", "-fill", tooltipColor,
                          "-font", kTooltipFont});
    const std::vector<tk::Obj> box = tk::call({drawingArea, "bbox", *tooltipText}).elements();
    std::array<long long, 4> bounds{};
    for (std::size_t k = 0; k < bounds.size(); ++k) {
        // The bbox reply must hold four integers: left, top, right, bottom; a short or non-numeric
        // reply throws.
        const auto v = k < box.size() ? values::parseInt(box[k].text()) : std::nullopt;
        if (!v) throw tk::Error("the canvas gave no bounding box for the tooltip text");
        bounds[k] = *v;
    }
    tooltipTextBounds = bounds;
    // The measuring item is removed before the box is drawn, so it never sits under the final
    // text.
    deleteItem(*tooltipText);
    const double w = static_cast<double>(bounds[2] - bounds[0]);
    const double h = static_cast<double>(bounds[3] - bounds[1]);
    // tooltipPlace picks the box and text position from the point, the text size and the canvas
    // width.
    const TooltipPlace place = tooltipPlace(x, y, w, h, width);
    tooltipRectangle = create({drawingArea, "create", "rectangle", place.boxLeft, place.boxTop, place.boxRight,
                               place.boxBottom, "-fill", bg, "-outline", tooltipColor});
    tooltipText = create({drawingArea, "create", "text", place.text.x, place.text.y, "-text", text, "-anchor", "nw",
                          "-fill", tooltipColor, "-font", kTooltipFont});
}

void Chart::drawToolTip(const PressEvent& event) {
    // Focus is taken before the checks, so Left and Right reach the canvas even when no tooltip
    // follows.
    tk::call({"focus", drawingArea});
    if (withMarkers == CHART_MARKERTYPE_NONE || !withToolTip) return;
    // Any shown tooltip is removed before the new press is located.
    cancelToolTip();
    // canvasx and canvasy turn window coordinates into canvas coordinates, matching the positions
    // in markersXY.
    const auto cx = values::parseDecimalWithExponent(tk::callText({drawingArea, "canvasx", event.x}));
    const auto cy = values::parseDecimalWithExponent(tk::callText({drawingArea, "canvasy", event.y}));
    if (!cx || !cy) throw tk::Error("the canvas gave no position for the press");
    toolTipX = *cx;
    toolTipY = *cy;
    const auto hit = hitMarker(markersXY, toolTipX, toolTipY);
    // A point whose values were taken away since it was plotted shows nothing.
    if (!hit || *hit >= xValues.size() || *hit >= yValues.size()) return;
    const std::size_t i = *hit;
    // The tooltip snaps to the hit marker's centre rather than the pressed pixel.
    toolTipX = markersXY[i].x;
    toolTipY = markersXY[i].y;
    showToolTip(charts::tooltipText(xValues[i], yValues[i]));
    toolTipMarkerInd = i;
    drawToolTipMarker();
}

void Chart::cancelToolTip() {
    if (withMarkers == CHART_MARKERTYPE_NONE || !withToolTip) return;
    // No text item means no tooltip is shown, so there is nothing to delete.
    if (!tooltipText) return;
    deleteItem(*tooltipText);
    for (const ItemId id : toolTipMarker) deleteItem(id);
    if (tooltipRectangle) deleteItem(*tooltipRectangle);
    tooltipText.reset();
    tooltipRectangle.reset();
    tooltipTextBounds.reset();
    toolTipMarker.clear();
    // The position resets, but toolTipMarkerInd is kept for later steps.
    toolTipX = 0.0;
    toolTipY = 0.0;
}

void Chart::gotoMarker(int step) {
    // Stepping needs a shown tooltip; with none, the arrow keys do nothing.
    if (toolTipMarker.empty()) return;
    // Bounded by the shortest list: data changed without a new plot can make them disagree.
    const std::size_t count = std::min({xValues.size(), yValues.size(), markersXY.size()});
    // stepIndex gives the next index within count, or nothing when the step leads nowhere.
    const auto j = stepIndex(toolTipMarkerInd, count, step);
    if (!j) return;
    const Point p = markersXY[*j];
    // Point and text are read first; cancelToolTip then resets toolTipX and toolTipY, which are
    // set again afterwards.
    const std::string text = charts::tooltipText(xValues[*j], yValues[*j]);
    cancelToolTip();
    toolTipMarkerInd = *j;
    toolTipX = p.x;
    toolTipY = p.y;
    showToolTip(text);
    drawToolTipMarker();
}

void Chart::gotoNextMarker() { gotoMarker(+1); }
void Chart::gotoPrevMarker() { gotoMarker(-1); }

void Chart::bindHandlers() {
    pressCmd_ = tk::Command(
        [this](const tk::Args& args) {
            // The press command gets the %x and %y substitutions; fewer than two arguments, or
            // non-integer ones, are ignored.
            if (args.size() < 2) return;
            const auto x = values::parseInt(args[0]);
            const auto y = values::parseInt(args[1]);
            if (x && y) drawToolTip({static_cast<double>(*x), static_cast<double>(*y)});
        },
        "chartPress");
    nextCmd_ = tk::Command([this] { gotoNextMarker(); }, "chartNext");
    prevCmd_ = tk::Command([this] { gotoPrevMarker(); }, "chartPrev");
    tk::bindAdd(drawingArea, "<ButtonPress-1>", pressCmd_, {"%x", "%y"});
    tk::bindAdd(drawingArea, "<Right>", nextCmd_);
    tk::bindAdd(drawingArea, "<Left>", prevCmd_);
    // Set only after all three bindings succeed, so the destructor unbinds only a complete set.
    bound_ = true;
}

void Chart::unbindHandlers() {
    // Each binding is removed using the same command object it was added with.
    tk::bindRemove(drawingArea, "<ButtonPress-1>", pressCmd_);
    tk::bindRemove(drawingArea, "<Right>", nextCmd_);
    tk::bindRemove(drawingArea, "<Left>", prevCmd_);
}

}  // namespace charts
