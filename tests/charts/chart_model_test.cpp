// The chart's arithmetic without a display: number texts, the value scale, tick positions and
// values, the curve's points, the press hit test, the tooltip's place and the arrow-key steps.
#include "charts/chart_model.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using charts::Number;
using charts::Point;

// Infinity and NaN are the inputs every text, scale and curve function below must refuse.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ChartNumbers, RoundTwoDecimalsOnTheBinaryValueAndWriteTheShortestForm) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0.0"},
        {10.0, "10.0"},
        {2.5, "2.5"},
        {20.0 / 3, "6.67"},
        {2.0, "2.0"},
        {0.1 + 0.2, "0.3"},
        {2.675, "2.67"},
        {0.125, "0.12"},
        {0.375, "0.38"},
        {12.345, "12.35"},
        {-0.001, "-0.0"},
        {-2.5, "-2.5"},
        {0.005, "0.01"},
        {0.015, "0.01"},
        {1e-9, "0.0"},
        {123456.789, "123456.79"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e+16"},
        {1.5e17, "1.5e+17"},
        {-1e16, "-1e+16"},
        {12345678901234567.0, "1.2345678901234568e+16"},
        {1e300, "1e+300"},
    };
    // A double wrapped in a Number must print exactly as the bare double does.
    for (const auto& c : cases) {
        EXPECT_EQ(charts::labelText(c.value), c.text) << c.value;
        EXPECT_EQ(charts::valueText(Number(c.value)), c.text) << c.value;
    }
}

// A long long Number prints its digits with no ".0", so the tooltip can mix forms: X=3 beside
// Y=12.35, X=2.0 beside Y=0.
TEST(ChartNumbers, WholeNumbersKeepTheirDigitsAndTheTooltipFramesBoth) {
    EXPECT_EQ(charts::valueText(Number(3LL)), "3");
    EXPECT_EQ(charts::valueText(Number(-7LL)), "-7");
    EXPECT_EQ(charts::valueText(Number(LLONG_MIN)), "-9223372036854775808");
    EXPECT_EQ(charts::tooltipText(Number(3LL), Number(12.345)), " ( X=3, Y=12.35 ) ");
    EXPECT_EQ(charts::tooltipText(Number(2.0), Number(0LL)), " ( X=2.0, Y=0 ) ");
}

TEST(ChartNumbers, NonFiniteValuesAreRefusedWithTheirPlace) {
    for (const double bad : {kInf, -kInf, kNaN}) EXPECT_THROW(charts::labelText(bad), std::invalid_argument);
    try {
        // The message names the list ("y"), the zero-based position (2) and the offending value.
        charts::requireFinite({Number(1LL), Number(2.0), Number(kNaN)}, "y");
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "y value 2 is nan, not a finite number");
    }
    // The largest long long and a huge negative double are both finite and pass.
    EXPECT_NO_THROW(charts::requireFinite({Number(LLONG_MAX), Number(-1e308)}, "x"));
    // An empty list has no largest value; across mixed types the comparison is numeric, so 3LL
    // beats 2.5 and comes back as a double.
    EXPECT_THROW(charts::largest({}), std::invalid_argument);
    EXPECT_EQ(charts::largest({Number(3LL), Number(2.5), Number(-9LL)}), 3.0);
}

// The offset is val / maxVal scaled to pixelMax, e.g. 20 / 40 x 400 = 200; a largest value of 0
// yields 0 instead of a division by zero, and a negative largest value flips the sign (5 / -10 x
// 400 = -200).
TEST(ChartScale, MapsAValueAgainstTheLargestOne) {
    const struct {
        double val, maxVal, pixelMax, pixels;
    } cases[] = {
        {20, 40, 400, 200.0},  {2.5, 5, 400, 200.0},       {40, 40, 400, 400.0},
        {0, 40, 400, 0.0},     {-10, 40, 400, -100.0},     {5, 0, 400, 0.0},
        {5, -10, 400, -200.0}, {1e306, 1e306, 400, 400.0},  // the product alone would overflow
    };
    for (const auto& c : cases) {
        const auto got = charts::scaleOffset(c.val, c.maxVal, c.pixelMax);
        ASSERT_TRUE(got) << c.val;
        EXPECT_DOUBLE_EQ(*got, c.pixels) << c.val << " / " << c.maxVal;
    }
    // -1e300 / 1e-300 overflows, so no offset is returned.
    EXPECT_FALSE(charts::scaleOffset(-1e300, 1e-300, 400));
}

// Tick k is maxVal / n x k: for 10 over 3 ticks, 3.333... and 6.666... print as 3.33 and 6.67.
TEST(ChartScale, TickValuesDivideTheLargestValueEvenly) {
    const struct {
        double maxVal;
        long long n;
        std::vector<const char*> labels;
    } cases[] = {
        {40, 4, {"0.0", "10.0", "20.0", "30.0", "40.0"}},
        {5, 2, {"0.0", "2.5", "5.0"}},
        {10, 3, {"0.0", "3.33", "6.67", "10.0"}},
        {1, 1, {"0.0", "1.0"}},  // no data: the tick count itself
        {3, 1, {"0.0", "3.0"}},
        {-6, 2, {"-0.0", "-3.0", "-6.0"}},  // (-6 / 2) x 0 is -0.0
    };
    for (const auto& c : cases) {
        for (long long k = 0; k <= c.n; ++k) {
            EXPECT_EQ(charts::labelText(charts::tickValue(c.maxVal, c.n, k)), c.labels[static_cast<size_t>(k)])
                << c.maxVal << " tick " << k;
        }
    }
    // A zero tick count is refused, and a tick whose value overflows (double max x 2) is a range
    // error; k above n is not refused by itself.
    EXPECT_THROW(charts::tickValue(10, 0, 0), std::invalid_argument);
    EXPECT_THROW(charts::tickValue(std::numeric_limits<double>::max(), 1, 2), std::range_error);
}

// The default frame has a 50-pixel margin on a 500 by 500 canvas: X ticks run right from 50 in
// steps of 400 / n, Y ticks run up from 450, and mirrorYPixel(200) is 450 - 200 = 250.
TEST(ChartFrame, TheWorkedExampleOfA500PixelCanvas) {
    const charts::Frame f;
    EXPECT_EQ(f.origin(), (Point{50, 450}));
    EXPECT_EQ(f.xAxisDim(), 400.0);
    EXPECT_EQ(f.yAxisDim(), 400.0);
    EXPECT_EQ(f.mirrorYPixel(200.0), 250.0);
    EXPECT_EQ(f.tickPositions(charts::CHART_AXIS_X, 4), (std::vector<double>{50, 150, 250, 350, 450}));
    EXPECT_EQ(f.tickPositions(charts::CHART_AXIS_Y, 2), (std::vector<double>{450, 250, 50}));
    const auto thirds = f.tickPositions(charts::CHART_AXIS_X, 3);
    ASSERT_EQ(thirds.size(), 4u);
    EXPECT_DOUBLE_EQ(thirds[1], 50 + 400.0 / 3);
    EXPECT_DOUBLE_EQ(thirds[2], 50 + 800.0 / 3);
    EXPECT_EQ(thirds[3], 450.0);

    EXPECT_THROW(f.tickPositions(charts::CHART_AXIS_X, 0), std::invalid_argument);
    EXPECT_THROW(f.tickPositions(charts::CHART_AXIS_Y, 0), std::invalid_argument);
    // A negative count yields no ticks instead of an error, and an unknown axis yields none even
    // for a count of 0.
    EXPECT_TRUE(f.tickPositions(charts::CHART_AXIS_X, -2).empty());
    EXPECT_TRUE(f.tickPositions(7, 0).empty());

    // Origin (60, 260) and sizes 680 = 800 - 2 x 60 and 220 = 300 - 2 x 40 show the third value is
    // the margin above and below and the fourth the margin left and right.
    const charts::Frame wide{800, 300, 40, 60};
    EXPECT_EQ(wide.origin(), (Point{60, 260}));
    EXPECT_EQ(wide.xAxisDim(), 680.0);
    EXPECT_EQ(wide.yAxisDim(), 220.0);
}

TEST(ChartFrame, CurvePointsScaleEachListAgainstItsLargestValue) {
    const charts::Frame f;
    const std::vector<Number> xs{Number(0LL), Number(20LL), Number(40LL), Number(-10.0)};
    const std::vector<Number> ys{Number(0.0), Number(2.5), Number(5LL), Number(-1.25)};
    // With largest x 40 and largest y 5: x 20 maps to 50 + 200 = 250 and y 2.5 to 450 - 200 = 250;
    // negative values land outside the axes, at x -50 and y 550.
    EXPECT_EQ(f.curvePoints(xs, ys), (std::vector<Point>{{50, 450}, {250, 250}, {450, 50}, {-50, 550}}));
    // A largest value of 0 puts every point on the axis line.
    EXPECT_EQ(f.curvePoints({Number(0LL), Number(-4LL)}, {Number(3LL), Number(6LL)}),
              (std::vector<Point>{{50, 250}, {50, 50}}));
    // Empty lists give an empty curve rather than an error from largest.
    EXPECT_TRUE(f.curvePoints({}, {}).empty());
}

TEST(ChartFrame, CurvePointsRefuseDataThatCannotBeDrawn) {
    const charts::Frame f;
    EXPECT_THROW(f.curvePoints({Number(1LL), Number(2LL)}, {Number(1LL)}), std::invalid_argument);
    EXPECT_THROW(f.curvePoints({Number(1LL)}, {}), std::invalid_argument);
    EXPECT_THROW(f.curvePoints({Number(1LL), Number(kInf)}, {Number(1LL), Number(2LL)}), std::invalid_argument);
    EXPECT_THROW(f.curvePoints({Number(1LL)}, {Number(kNaN)}), std::invalid_argument);
    // Lists of unequal length, any non-finite value, and a scale that overflows are all refused
    // before any point is made.
    EXPECT_THROW(f.curvePoints({Number(-1e300), Number(1e-300)}, {Number(1LL), Number(2LL)}), std::range_error);
}

// Each marker's hit box reaches 4 pixels each way with the edges included, and markers are tried
// in order: (103, 100) lies in the boxes of both (100, 100) and (106, 100) and hits index 0.
TEST(ChartTooltip, APressMeetsTheFirstPointWithinFourPixels) {
    const std::vector<Point> markers{{100, 100}, {106, 100}, {300, 200}};
    const struct {
        double x, y;
        std::optional<size_t> hit;
    } cases[] = {
        {100, 100, 0},
        {96, 96, 0},
        {104, 104, 0},  // bounds included
        {95.9, 100, std::nullopt},
        {100, 104.1, std::nullopt},
        {103, 100, 0},  // in both boxes: the earlier point
        {110, 104, 1},
        {110.5, 100, std::nullopt},
        {296, 204, 2},
        {0, 0, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(charts::hitMarker(markers, c.x, c.y), c.hit) << c.x << "," << c.y;
    EXPECT_FALSE(charts::hitMarker({}, 0, 0));
}

TEST(ChartTooltip, TheBoxGoesRightUnlessTheTextWouldPassTheCanvasEdge) {
    // At x 419 the box goes right, at 420 left: it spans 423 to 503 (x + 4 to x + 4 + 80), top 76
    // = 100 - 4 - 20, bottom 96, text at top + 2.
    const auto right = charts::tooltipPlace(419, 100, 80, 20, 500);
    EXPECT_TRUE(right.right);
    EXPECT_EQ(right.boxLeft, 423);
    EXPECT_EQ(right.boxRight, 503);
    EXPECT_EQ(right.boxTop, 76);
    EXPECT_EQ(right.boxBottom, 96);
    EXPECT_EQ(right.text, (Point{423, 78}));

    // Going left the box spans 336 to 424 (x - 84 to x + 4), with the text 4 pixels in from its
    // left edge.
    const auto left = charts::tooltipPlace(420, 100, 80, 20, 500);
    EXPECT_FALSE(left.right);
    EXPECT_EQ(left.boxLeft, 336);
    EXPECT_EQ(left.boxRight, 424);
    EXPECT_EQ(left.boxTop, 76);
    EXPECT_EQ(left.boxBottom, 96);
    EXPECT_EQ(left.text, (Point{340, 78}));

    // Near the top edge the box still goes above the point.
    const auto top = charts::tooltipPlace(60, 3, 50, 18, 500);
    // 3 - 4 - 18 = -19: the box is not clamped to the canvas.
    EXPECT_EQ(top.boxTop, -19);
    EXPECT_EQ(top.boxBottom, -1);
}

// A step that would leave 0 to count - 1 gives no index instead of wrapping, so a current index
// past a shrunken list (5 of 3) cannot move back in.
TEST(ChartTooltip, ArrowStepsStopAtBothEnds) {
    const struct {
        size_t current, count;
        int step;
        std::optional<size_t> to;
    } cases[] = {
        {0, 3, +1, 1},
        {1, 3, +1, 2},
        {2, 3, +1, std::nullopt},
        {2, 3, -1, 1},
        {0, 3, -1, std::nullopt},
        {0, 1, +1, std::nullopt},
        {0, 1, -1, std::nullopt},
        {0, 0, +1, std::nullopt},
        {5, 3, -1, std::nullopt},  // the lists shrank since the point was shown
    };
    for (const auto& c : cases)
        EXPECT_EQ(charts::stepIndex(c.current, c.count, c.step), c.to) << c.current << " of " << c.count;
}

}  // namespace
