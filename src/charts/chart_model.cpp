/*
 * Turns raw x/y data into canvas geometry and text. curvePoints checks the two lists, scales each
 * value against its list's largest through scaleOffset and maps it into the Frame. tickValue,
 * tickPositions and labelText give the axis ticks. hitMarker, tooltipPlace, tooltipText and
 * stepIndex serve picking a computed point, placing its tooltip and stepping between points. Bad
 * input is thrown as invalid_argument or range_error.
 */
#include "charts/chart_model.h"

#include "values/stored_value.h"

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace charts {

double toDouble(const Number& n) {
    if (const auto* i = std::get_if<long long>(&n)) return static_cast<double>(*i);
    return std::get<double>(n);
}

void requireFinite(const std::vector<Number>& values, const char* what) {
    // Only doubles are checked, since a long long is always finite.
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto* d = std::get_if<double>(&values[i]);
        if (d && !std::isfinite(*d)) {
            throw std::invalid_argument(std::string(what) + " value " + std::to_string(i) + " is " +
                                        values::formatDouble(*d) + ", not a finite number");
        }
    }
}

double largest(const std::vector<Number>& values) {
    if (values.empty()) throw std::invalid_argument("no largest value of an empty list");
    // Starts from the first value rather than zero, so an all-negative list gives its largest
    // negative value.
    double best = toDouble(values.front());
    for (const Number& n : values) best = std::max(best, toDouble(n));
    return best;
}

std::string labelText(double v) {
    if (!std::isfinite(v)) {
        throw std::invalid_argument("cannot show " + values::formatDouble(v) + " as a chart value");
    }
    const double r = values::roundTo(v, 2);
    // Rounding comes first, so the 1e16 limit is tested on the rounded value.
    if (std::fabs(r) < 1e16) return values::formatDouble(r);
    // Large values in exponent form, as short as reads back: 1e+16, 1.5e+17.
    std::array<char, 64> buf{};
    // Scientific format without a precision gives the shortest digits that read back to r.
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), r, std::chars_format::scientific);
    return std::string(buf.data(), res.ptr);
}

std::string valueText(const Number& v) {
    if (const auto* i = std::get_if<long long>(&v)) return std::to_string(*i);
    return labelText(std::get<double>(v));
}

std::string tooltipText(const Number& x, const Number& y) {
    return " ( X=" + valueText(x) + ", Y=" + valueText(y) + " ) ";
}

std::optional<double> scaleOffset(double val, double maxVal, double pixelMax) {
    // Every value maps to 0 when the largest is 0, which avoids dividing by zero.
    if (maxVal == 0.0) return 0.0;
    double pixels = val * pixelMax / maxVal;
    // The product alone may overflow where the quotient first does not.
    if (!std::isfinite(pixels)) pixels = val / maxVal * pixelMax;
    if (!std::isfinite(pixels)) return std::nullopt;
    return pixels;
}

double tickValue(double maxVal, long long nTicks, long long tickCnt) {
    if (nTicks == 0) throw std::invalid_argument("a chart axis needs at least one tick interval, not 0");
    // Example: maxVal 10, nTicks 4 and tickCnt 3 give 2.5 x 3 = 7.5.
    const double v = (maxVal / static_cast<double>(nTicks)) * static_cast<double>(tickCnt);
    if (!std::isfinite(v))
        throw std::range_error("tick value out of range for the largest value " + values::formatDouble(maxVal));
    return values::roundTo(v, 2);
}

// Default frame: 500 - 2 x 50 = 400 pixels of axis.
double Frame::xAxisDim() const { return static_cast<double>(width) - 2.0 * yAxisHorizontalMargin; }
double Frame::yAxisDim() const { return static_cast<double>(height) - 2.0 * xAxisVerticalMargin; }

Point Frame::origin() const {
    return {static_cast<double>(yAxisHorizontalMargin), static_cast<double>(height) - xAxisVerticalMargin};
}

// Canvas y grows downwards, so height less the margin is the x axis; on the default frame yVal 100
// gives 350.
double Frame::mirrorYPixel(double yVal) const { return static_cast<double>(height) - xAxisVerticalMargin - yVal; }

std::vector<double> Frame::tickPositions(int axis, long long nTicks) const {
    std::vector<double> out;
    // An unknown axis returns no ticks before nTicks is checked, so it never throws.
    if (axis != CHART_AXIS_X && axis != CHART_AXIS_Y) return out;
    if (nTicks == 0) throw std::invalid_argument("a chart axis needs at least one tick interval, not 0");
    const Point o = origin();
    const double interval = (axis == CHART_AXIS_X ? xAxisDim() : yAxisDim()) / static_cast<double>(nTicks);
    // Default frame, x axis, nTicks 4: interval 100 and ticks at 50, 150, 250, 350, 450; the y
    // axis runs 450 down to 50. A negative count skips the loop.
    for (long long cnt = 0; cnt <= nTicks; ++cnt) {
        const double step = static_cast<double>(cnt) * interval;
        out.push_back(axis == CHART_AXIS_X ? o.x + step : o.y - step);
    }
    return out;
}

std::vector<Point> Frame::curvePoints(const std::vector<Number>& xValues, const std::vector<Number>& yValues) const {
    // The length check comes first, so an empty list beside a non-empty one throws instead of
    // returning nothing.
    if (xValues.size() != yValues.size()) {
        throw std::invalid_argument("chart data: " + std::to_string(xValues.size()) + " x values but " +
                                    std::to_string(yValues.size()) + " y values");
    }
    std::vector<Point> out;
    if (xValues.empty()) return out;
    requireFinite(xValues, "x");
    requireFinite(yValues, "y");
    // Example on the default frame: x {1, 2} and y {3, 6} give maxima 2 and 6, so point 0 lands at
    // (250, 250) and point 1 at (450, 50).
    const double maxX = largest(xValues);
    const double maxY = largest(yValues);
    const double xDim = xAxisDim();
    const double yDim = yAxisDim();
    out.reserve(xValues.size());
    for (std::size_t i = 0; i < xValues.size(); ++i) {
        const auto dx = scaleOffset(toDouble(xValues[i]), maxX, xDim);
        const auto dy = scaleOffset(toDouble(yValues[i]), maxY, yDim);
        if (!dx || !dy) {
            throw std::range_error("chart point " + std::to_string(i) + " lies too far outside the scale to draw");
        }
        out.push_back({*dx + yAxisHorizontalMargin, mirrorYPixel(*dy)});
    }
    return out;
}

std::optional<std::size_t> hitMarker(const std::vector<Point>& markers, double x, double y, double half) {
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const Point& p = markers[i];
        // Overlapping squares resolve to the earliest marker in list order; with half 4 the square
        // is 8 pixels across.
        if (p.x - half <= x && x <= p.x + half && p.y - half <= y && y <= p.y + half) return i;
    }
    return std::nullopt;
}

TooltipPlace tooltipPlace(double x, double y, double w, double h, double canvasWidth, double margin) {
    TooltipPlace t;
    // Example: on a canvas 500 wide, a text 60 wide and a point at x 450 fail 450 < 440, so the
    // tooltip goes to the left.
    t.right = x < canvasWidth - w;
    t.boxTop = y - h - margin;
    t.boxBottom = y - margin;
    if (t.right) {
        t.boxLeft = x + margin;
        t.boxRight = x + margin + w;
        t.text = {x + margin, y - h - margin / 2};
    } else {
        // On the left the box still reaches one margin past the point on its right, while the text
        // starts at x - w.
        t.boxLeft = x - margin - w;
        t.boxRight = x + margin;
        t.text = {x - w, y - h - margin / 2};
    }
    return t;
}

std::optional<std::size_t> stepIndex(std::size_t current, std::size_t count, int step) {
    // This also covers count 0; a step of 0 falls through to empty.
    if (current >= count) return std::nullopt;
    if (step > 0) {
        if (current + 1 < count) return current + 1;
    } else if (step < 0) {
        if (current > 0) return current - 1;
    }
    return std::nullopt;
}

}  // namespace charts
