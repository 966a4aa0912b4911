#pragma once
// The arithmetic of the x/y chart, apart from Tk: the value scale, tick positions and values,
// the texts of tick labels and of the tooltip, the hit test of a press and the place of the
// tooltip box. Everything here is plain C++ so it is tested without a display.

#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace charts {

inline constexpr int CHART_AXIS_X = 0;
inline constexpr int CHART_AXIS_Y = 1;
// Tick mark length; also half the size of a point marker and of the hit box around a point.
inline constexpr int CHART_TICK_DIM = 4;
inline constexpr int CHART_TICK_XPOS_IND = 0;
inline constexpr int CHART_TICK_YPOS_IND = 1;
inline constexpr int CHART_TICK_VAL_IND = 2;
inline constexpr int CHART_MARKERTYPE_NONE = 0;
inline constexpr int CHART_MARKERTYPE_CIRCLE = 1;
inline constexpr int CHART_MARKERTYPE_CROSS = 2;
inline constexpr int CHART_TOOLTIP_RECTANGLE_MARGIN = 4;

// Default colours: the palette's tarvioWhite, tarvioBlue and tarvioRed.
inline constexpr char kChartWhite[] = "white";
inline constexpr char kChartBlue[] = "steelblue";
inline constexpr char kChartRed[] = "red";

// A data value keeps its kind: a whole number shows as "3", a double as "3.0".
using Number = std::variant<long long, double>;
double toDouble(const Number& n);

// x pixel, y pixel, label text (indexed by the CHART_TICK_*_IND constants).
using TickRecord = std::tuple<double, double, std::string>;

struct Point {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const Point&) const = default;
};

// Throws std::invalid_argument naming `what` and the position of the first value that is not
// finite.
void requireFinite(const std::vector<Number>& values, const char* what);

// The largest value of a non-empty list, as a double; throws std::invalid_argument when empty.
double largest(const std::vector<Number>& values);

// A tick label or a real value of the tooltip: the exact binary value rounded to two decimals
// (ties to even: 0.125 -> "0.12", 2.675 -> "2.67"), then the shortest text that reads back to
// that double, with ".0" when whole; from 1e16 on in exponent form ("1e+16", "1.5e+17").
// Throws std::invalid_argument for a value that is not finite.
std::string labelText(double v);
// A value as the tooltip shows it: whole numbers in plain digits, doubles through labelText.
std::string valueText(const Number& v);
// " ( X=<x>, Y=<y> ) "
std::string tooltipText(const Number& x, const Number& y);

// The distance of val from the origin on an axis whose largest value maxVal lies pixelMax
// pixels out: val x pixelMax / maxVal, and 0 when maxVal is 0. Empty when the result is not a
// finite number (a value far outside the axis's scale).
std::optional<double> scaleOffset(double val, double maxVal, double pixelMax);

// Value of tick tickCnt of nTicks intervals: (maxVal / nTicks) x tickCnt, rounded to two
// decimals. Throws std::invalid_argument for nTicks 0 and std::range_error when the value
// is not finite.
double tickValue(double maxVal, long long nTicks, long long tickCnt);

// The canvas frame of a chart: origin at (yAxisHorizontalMargin, height - xAxisVerticalMargin).
struct Frame {
    int width = 500;
    int height = 500;
    int xAxisVerticalMargin = 50;
    int yAxisHorizontalMargin = 50;

    double xAxisDim() const;  // width - 2 x yAxisHorizontalMargin
    double yAxisDim() const;  // height - 2 x xAxisVerticalMargin
    Point origin() const;
    // Canvas y of a point yVal pixels above the x axis.
    double mirrorYPixel(double yVal) const;
    // The x of nTicks + 1 evenly spaced ticks (x axis) or their y (y axis), from the origin
    // out. Throws std::invalid_argument for nTicks 0; a negative count gives no ticks.
    std::vector<double> tickPositions(int axis, long long nTicks) const;
    // Canvas positions of the points, each value scaled against the largest of its list.
    // Empty when either list is empty. Throws std::invalid_argument when the lists differ in
    // length or hold a value that is not finite, and std::range_error when a point would land
    // at no finite position.
    std::vector<Point> curvePoints(const std::vector<Number>& xValues, const std::vector<Number>& yValues) const;
};

// Index of the first marker whose square of half-size `half` around it holds (x, y), bounds
// included.
std::optional<std::size_t> hitMarker(const std::vector<Point>& markers, double x, double y,
                                     double half = CHART_TICK_DIM);

// Where the tooltip of a point at (x, y) goes, for a text w x h pixels on a canvas canvasWidth
// wide: on the right of the point when x < canvasWidth - w, else on the left; always above it.
struct TooltipPlace {
    bool right = true;
    double boxLeft = 0, boxTop = 0, boxRight = 0, boxBottom = 0;
    Point text;  // top-left corner of the text
};
TooltipPlace tooltipPlace(double x, double y, double w, double h, double canvasWidth,
                          double margin = CHART_TOOLTIP_RECTANGLE_MARGIN);

// The point an arrow key moves to from `current` among `count` points (step +1 or -1); empty
// at either end (no wrap-around) and when current lies outside the list.
std::optional<std::size_t> stepIndex(std::size_t current, std::size_t count, int step);

}  // namespace charts

// The module's own name.
namespace Charts = charts;
