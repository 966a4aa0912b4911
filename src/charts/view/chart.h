#pragma once
// Chart: an x/y line chart on a Tk canvas, with two axes, tick marks and values, captions, an
// optional legend and grid, a curve with optional point markers, and a click tooltip that the
// Left and Right keys step from point to point.
//
// The caller builds it into a container (grid cell 0, 0), optionally with data, and calls
// plotChart to draw the curve; the constructor never plots. Items are kept by canvas id, no
// tags. The chart's frames stay until their container is destroyed; the object itself only
// takes its bindings off the canvas when it dies (its commands die with it).
//
// Errors reach the caller as exceptions: a tick count of 0, value lists of unequal length,
// values that are not finite, and anything Tk refuses (tk::Error). Main thread only.

#include "charts/chart_model.h"
#include "tk/command.h"
#include "tk/var.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace charts {

// The option record: a key left empty takes its default.
struct chartDictionary {
    std::optional<std::string> bg;             // canvas background and tooltip fill; "white"
    std::optional<int> height;                 // 500
    std::optional<int> width;                  // 500
    std::optional<int> xTicks;                 // tick intervals on the x axis; 1
    std::optional<int> yTicks;                 // 1
    std::optional<std::string> xLabelTxt;      // "xLabel"
    std::optional<std::string> yLabelTxt;      // "yLabel"
    std::optional<int> xAxisVerticalMargin;    // 50
    std::optional<int> yAxisHorizontalMargin;  // 50
    std::optional<std::string> axesColors;     // "steelblue"
    std::optional<std::string> lineColor;      // "red"
    std::optional<int> withMarkers;            // CHART_MARKERTYPE_NONE
    std::optional<std::string> markersColor;   // "red"
    std::optional<bool> blank;                 // true: the constructor ignores its data
    std::optional<bool> withLegend;            // false
    std::optional<bool> withToolTip;           // false; works only with markers
    std::optional<std::string> toolTipColor;   // the resolved markersColor
    std::optional<bool> withGrid;              // false
    std::optional<std::string> gridColor;      // the resolved axesColors
};

using ItemId = long long;
using Pairs = std::vector<std::pair<Number, Number>>;
using Numbers = std::vector<Number>;

// What a press on the canvas reports: the pointer in the canvas window.
struct PressEvent {
    double x = 0.0;
    double y = 0.0;
};

class Chart {
public:
    Chart(std::string parentFrame, const chartDictionary& options, std::optional<Pairs> values = std::nullopt,
          std::optional<Numbers> xValues = std::nullopt, std::optional<Numbers> yValues = std::nullopt);
    ~Chart();
    Chart(const Chart&) = delete;
    Chart& operator=(const Chart&) = delete;

    // Axes and scale.
    double mirrorX(double xVal) const;
    double mirrorYPixel(double yVal) const;
    void drawAxis(int axis);
    void drawAxes();
    // val x pixelMax / maxVal; 0 when maxVal is 0, and 0 with a diagnostic line when the result
    // is no finite number.
    double getPixels(double val, double maxVal, double pixelMax) const;

    // Data. Pairs are appended; separated lists replace both lists. Values that are not finite,
    // and separated lists of unequal length, throw std::invalid_argument and change nothing.
    void setValues(const std::optional<Pairs>& values = std::nullopt,
                   const std::optional<Numbers>& xValues = std::nullopt,
                   const std::optional<Numbers>& yValues = std::nullopt);
    void setAxisValues(int axis, Numbers values);

    void drawTicks(int axis, int nTicks);
    // Labels the ticks just recorded for axis from the chart's own data (`values` is not read).
    void drawTickValues(int axis, const Numbers& values);
    void drawAxisLabel(int axis);
    void drawBlank(const std::string& parentFrame, const chartDictionary& options);

    // Curve and markers.
    void drawMarker(double x, double y, int markerType, const std::string& color);
    // Throws std::invalid_argument, before drawing anything, when the lists differ in length.
    void plotChart();
    void setChartLabels(std::string xText, std::string yText);
    void deleteChartLabels();
    void clearChartElements(const std::vector<ItemId>& chartElements);
    void clearChart();

    // Tooltip.
    void drawToolTipMarker();
    void drawToolTip(const PressEvent& event);
    void cancelToolTip();
    void gotoNextMarker();
    void gotoPrevMarker();

    // Options, resolved at construction.
    std::string bg;
    int height;
    int width;
    int xTicksNumber;
    int yTicksNumber;
    std::string xLabelTxt;
    std::string yLabelTxt;
    int xAxisVerticalMargin;
    int yAxisHorizontalMargin;
    std::string axesColors;
    std::string lineColor;
    int withMarkers;
    std::string markersColor;
    bool blank;
    bool withLegend;
    bool withToolTip;
    std::string tooltipColor;
    bool withGrid;
    std::string gridColor;

    // State.
    std::vector<ItemId> gridLinesX;  // horizontal grid lines, at the y ticks
    std::vector<ItemId> gridLinesY;  // vertical grid lines, at the x ticks
    std::size_t toolTipMarkerInd = 0;
    std::vector<ItemId> toolTipMarker;  // empty: no tooltip; cross: horizontal stroke first
    std::optional<ItemId> tooltipText;
    std::optional<std::array<long long, 4>> tooltipTextBounds;
    std::optional<ItemId> tooltipRectangle;
    double toolTipX = 0.0;
    double toolTipY = 0.0;
    std::optional<ItemId> xLabel;
    std::optional<ItemId> yLabel;
    Numbers yValues;
    Numbers xValues;
    std::optional<ItemId> xAxis;
    std::vector<TickRecord> xTicks;
    std::vector<ItemId> xTicksLines;
    std::vector<ItemId> xTicksValues;
    std::optional<ItemId> yAxis;
    std::vector<TickRecord> yTicks;
    std::vector<ItemId> yTicksLines;
    std::vector<ItemId> yTicksValues;
    std::vector<ItemId> markers;
    std::vector<Point> markersXY;
    std::vector<ItemId> lines;
    double xAxisDim = 0.0;
    double yAxisDim = 0.0;

    // Widgets.
    std::string parentFrame;
    std::string containerFrame;
    std::string yLabelFrame;
    std::string chartFrame;
    std::string xLabelFrame;
    std::optional<tk::Var> legend_XLabelVar;
    std::optional<tk::Var> legend_YLabelVar;
    std::string legendFrame;  // empty without the legend
    std::string legend_XLabel;
    std::string legend_YLabel;
    std::string drawingArea;

private:
    Frame frame() const;
    ItemId create(std::vector<tk::Word> words);
    // The curve's and the markers' items: the words that stay the same from item to item are
    // made once per plot (Tk then finds the option names and the colour in its caches), only
    // the coordinates are new.
    struct ItemWords;
    ItemWords itemWords(const char* type, const std::string& color, bool withWidth) const;
    ItemId createItem(const ItemWords& words, double x0, double y0, double x1, double y1);
    void drawMarker(double x, double y, int markerType, const ItemWords& cross, const ItemWords& circle);
    void deleteItem(ItemId id);
    void showToolTip(const std::string& text);
    void gotoMarker(int step);
    void bindHandlers();
    void unbindHandlers();

    tk::Command pressCmd_, nextCmd_, prevCmd_;
    bool bound_ = false;
};

}  // namespace charts
