/*
 * Turns values per night into SVG text: columns, a line with points, several lines with a legend,
 * and a tiny line for a table cell. The three large charts take the same path: find the largest
 * value, build a Frame from it and the number of nights, then open the figure, draw the axes, draw
 * the marks and close. Frame does the conversion from night and value to pixels, so marks, grid
 * lines and dates agree. The tiny line has no axes and scales itself to its own largest value.
 */
#include "batch/report/HtmlTrendChart.h"

#include "batch/report/Html.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vornel::batch::html {
namespace {

// Pixels. The plot is 900 - 64 - 40 = 796 wide; the left margin holds the scale labels, and kAxis
// is the strip under the plot for the dates.
constexpr double kWidth = 900, kPlotHeight = 200, kLeft = 64, kRight = 40, kTop = 10, kAxis = 28;
constexpr int kLegendColumns = 4;
// Inclusive: 62 nights still get points, 63 do not.
constexpr size_t kSeriesPointsUpTo = 62;
constexpr double kLegendRow = 18;
// What an entry's share of the legend's width holds beside its swatch, at 12 px.
constexpr size_t kLegendTextColumns = 24;
constexpr const char* kLineColour = "#3b6ea8";
constexpr const char* kPointColour = "#b8543b";
// Distinct enough side by side.
constexpr const char* kSeriesColours[] = {"#3b6ea8", "#b8543b", "#2e7d32", "#8e44ad",
                                          "#c9a227", "#17a2b8", "#d35400", "#7f8c8d"};

// Six significant digits without trailing zeros: 2500 gives "2500", 0.5 gives "0.5", but 5000000
// gives "5e+06".
std::string scaleLabel(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// The top of the value axis: 1, 2 or 5 times a power of ten, at least the largest value.
double axisTop(double largest) {
    // Negated so that NaN ends here along with zero and negative values; the logarithm below needs
    // a positive number.
    if (!(largest > 0)) return 1;
    // For 230 the power is 100: 100 and 200 are too small, so the top is 500. The tiny slack in
    // the comparison keeps a rounding error from pushing a value that sits exactly on a step up to
    // the next one.
    const double power = std::pow(10.0, std::floor(std::log10(largest)));
    for (double step : {1.0, 2.0, 5.0, 10.0})
        if (largest <= step * power * (1 + 1e-12)) return step * power;
    return 10 * power;
}

// Where nights and values are drawn: night i in the middle of its band.
class Frame {
public:
    // At least one night, so that band() does not divide by zero for an empty list.
    Frame(size_t nights, double largest, double height)
        : nights_(std::max<size_t>(nights, 1)), top_(axisTop(largest)), largest_(largest), height_(height) {}

    double band() const { return (kWidth - kLeft - kRight) / double(nights_); }
    // With 30 nights a band is about 26.5 px, so night 0 is centred near 77.3.
    double x(size_t night) const { return kLeft + (double(night) + 0.5) * band(); }
    // SVG counts y downwards: 0 lies at 210 and the top of the axis at 10. With a top of 500, 230
    // lands at 10 + 200 * 0.54 = 118. The clamp keeps negative values on the bottom line.
    double y(double value) const { return kTop + kPlotHeight * (1 - std::clamp(value / top_, 0.0, 1.0)); }
    double bottom() const { return kTop + kPlotHeight; }

    // The caption goes out as HTML, so a caller with plain text escapes it first; the id is
    // escaped here.
    void open(std::ostream& out, std::string_view id, std::string_view caption) const {
        out << "<figure>\n<figcaption>" << caption << "</figcaption>\n<svg class=\"chart\" id=\"" << escape(id)
            << "\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << height_
            << "\" viewBox=\"0 0 " << kWidth << ' ' << height_ << "\" role=\"img\">\n";
    }

    // Grid lines at 0, half and the top of the axis; dates under up to seven nights.
    void axes(std::ostream& out, const std::vector<std::string>& nights) const {
        // Asks the largest value and not top_, because axisTop gives 1 when there is nothing to
        // draw.
        const bool empty = !(largest_ > 0);
        for (double share : {0.0, 0.5, 1.0}) {
            if (empty && share > 0) continue; // nothing to scale: 0 alone
            // The local y hides the method of the same name, hence this->.
            const double y = this->y(top_ * share);
            out << "<line x1=\"" << kLeft << "\" y1=\"" << coordinate(y) << "\" x2=\"" << kWidth - kRight
                << "\" y2=\"" << coordinate(y) << "\" stroke=\"#ddd\"/><text x=\"" << kLeft - 6 << "\" y=\""
                << coordinate(y + 4) << "\" text-anchor=\"end\">" << scaleLabel(top_ * share) << "</text>\n";
        }
        const size_t shown = std::min<size_t>(nights.size(), 7);
        for (size_t k = 0; k < shown; ++k) {
            // Spreads the dates evenly, rounded to the nearest night, with the first and last
            // included: 30 nights give 0, 5, 10, 15, 19, 24 and 29. A single night is handled
            // apart, as shown - 1 would be a zero divisor.
            const size_t night = shown == 1 ? 0 : (k * (nights.size() - 1) + (shown - 1) / 2) / (shown - 1);
            out << "<text x=\"" << coordinate(x(night)) << "\" y=\"" << coordinate(bottom() + 18)
                << "\" text-anchor=\"middle\">" << escape(nights[night]) << "</text>\n";
        }
    }

    static void close(std::ostream& out) { out << "</svg>\n</figure>\n"; }

private:
    size_t nights_;
    // top_ is the rounded end of the scale, largest_ the value it was derived from.
    double top_, largest_, height_;
};

// Starts from 0, so an empty list or one with only negative values gives 0, which the axes treat
// as nothing to scale.
double largest(const std::vector<NightValue>& values) {
    double most = 0;
    for (const NightValue& v : values) most = std::max(most, v.value);
    return most;
}

// Must be written inside the open shape element: an SVG title belongs to its parent, and browsers
// show it on hover.
void pointTitle(std::ostream& out, const std::string& night, const std::string& text) {
    out << "<title>" << escape(night) << ": " << escape(text) << "</title>";
}

} // namespace

// A column takes 0.8 of its band: about 21.2 px at 30 nights, held to 40 for a single night, whose
// band is the whole 796. If the lists differ in length, the shorter one ends the drawing, but the
// bands still follow the number of nights.
void nightBarChart(std::ostream& out, std::string_view id, std::string_view caption,
                   const std::vector<std::string>& nights, const std::vector<NightValue>& values) {
    const Frame frame(nights.size(), largest(values), kTop + kPlotHeight + kAxis);
    frame.open(out, id, caption);
    frame.axes(out, nights);
    // A few nights get columns, not slabs.
    const double width = std::clamp(frame.band() * 0.8, 0.5, 40.0);
    for (size_t i = 0; i < nights.size() && i < values.size(); ++i) {
        const double top = frame.y(values[i].value);
        // An SVG rectangle starts at its top left corner, so the height is what remains down to
        // the base line; a value of 0 gives a height of 0.
        out << "<rect class=\"bar\" x=\"" << coordinate(frame.x(i) - width / 2) << "\" y=\"" << coordinate(top)
            << "\" width=\"" << coordinate(width) << "\" height=\"" << coordinate(frame.bottom() - top)
            << "\" data-night=\"" << escape(nights[i]) << "\" data-value=\"" << escape(values[i].text) << "\">";
        pointTitle(out, nights[i], values[i].text);
        out << "</rect>\n";
    }
    Frame::close(out);
}

// The line is written before the points because SVG paints later elements over earlier ones.
void nightLineChart(std::ostream& out, std::string_view id, std::string_view caption,
                    const std::vector<std::string>& nights, const std::vector<NightValue>& values) {
    const Frame frame(nights.size(), largest(values), kTop + kPlotHeight + kAxis);
    frame.open(out, id, caption);
    frame.axes(out, nights);
    const size_t n = std::min(nights.size(), values.size());
    out << "<polyline fill=\"none\" stroke=\"" << kLineColour << "\" stroke-width=\"1.5\" points=\"";
    for (size_t i = 0; i < n; ++i)
        out << (i ? " " : "") << coordinate(frame.x(i)) << ',' << coordinate(frame.y(values[i].value));
    out << "\"/>\n";
    // Smaller points when a year of them shares the width.
    const std::string radius = n > 120 ? "1.5" : "3";
    for (size_t i = 0; i < n; ++i) {
        out << "<circle class=\"point\" cx=\"" << coordinate(frame.x(i)) << "\" cy=\""
            << coordinate(frame.y(values[i].value)) << "\" r=\"" << radius << "\" fill=\"" << kPointColour
            << "\" data-night=\"" << escape(nights[i]) << "\" data-value=\"" << escape(values[i].text) << "\">";
        pointTitle(out, nights[i], values[i].text);
        out << "</circle>\n";
    }
    Frame::close(out);
}

void nightSeriesChart(std::ostream& out, std::string_view id, std::string_view caption,
                      const std::vector<std::string>& nights, const std::vector<Series>& series) {
    // One maximum over all series, so that the lines share a scale and can be compared.
    double most = 0;
    for (const Series& s : series)
        for (double v : s.values) most = std::max(most, v);
    // Rounded up: 9 series need (9 + 3) / 4 = 3 rows, which makes the drawing 238 + 54 + 4 = 296
    // high.
    const size_t legendRows = (series.size() + kLegendColumns - 1) / kLegendColumns;
    const double legendTop = kTop + kPlotHeight + kAxis;
    const Frame frame(nights.size(), most, legendTop + kLegendRow * double(legendRows) + 4);
    frame.open(out, id, caption);
    frame.axes(out, nights);
    constexpr size_t kColours = std::size(kSeriesColours);
    for (size_t k = 0; k < series.size(); ++k) {
        const Series& s = series[k];
        // Colours repeat from the ninth series on.
        const char* colour = kSeriesColours[k % kColours];
        out << "<polyline class=\"series\" fill=\"none\" stroke=\"" << colour
            << "\" stroke-width=\"1.5\" stroke-linejoin=\"round\" data-series=\""
            << escape(s.name) << "\" points=\"";
        for (size_t i = 0; i < nights.size() && i < s.values.size(); ++i)
            out << (i ? " " : "") << coordinate(frame.x(i)) << ',' << coordinate(frame.y(s.values[i]));
        out << "\"><title>" << escape(s.name) << "</title></polyline>\n";
        // A line of one point draws nothing; a couple of months of points stay small.
        if (nights.size() <= kSeriesPointsUpTo)
            for (size_t i = 0; i < nights.size() && i < s.values.size(); ++i)
                out << "<circle cx=\"" << coordinate(frame.x(i)) << "\" cy=\"" << coordinate(frame.y(s.values[i]))
                    << "\" r=\"2.5\" fill=\"" << colour << "\"/>\n";
        // The legend fills row by row, each entry 209 px wide: series 5 goes to column 1 of row 1,
        // at x 273 and y 256.
        const double x = kLeft + double(k % kLegendColumns) * (kWidth - kLeft) / kLegendColumns;
        const double y = legendTop + kLegendRow * double(k / kLegendColumns);
        // The name is shortened before it is escaped, since a cut afterwards could split an
        // entity. The title keeps the full name for hovering.
        out << "<rect x=\"" << coordinate(x) << "\" y=\"" << coordinate(y + 4) << "\" width=\"12\" height=\"10\" fill=\""
            << colour << "\"/><text class=\"legend\" x=\"" << coordinate(x + 16) << "\" y=\"" << coordinate(y + 13)
            << "\"><title>" << escape(s.name) << "</title>" << escape(shortened(s.name, kLegendTextColumns))
            << "</text>\n";
    }
    Frame::close(out);
}

std::string sparkline(const std::vector<double>& values, std::string_view title) {
    constexpr double kSparkWidth = 120, kSparkHeight = 24, kMargin = 3;
    double most = 0;
    for (double v : values) most = std::max(most, v);
    // A single value sits in the middle, as there is no last index above 0 to divide by.
    const auto x = [&](size_t i) {
        return values.size() < 2 ? kSparkWidth / 2
                                 : kMargin + (kSparkWidth - 2 * kMargin) * double(i) / double(values.size() - 1);
    };
    // The largest value lies at 3 and zero at 21; without a positive value the line stays flat at
    // 21. The margin leaves room for the end marker's radius of 2.5.
    const auto y = [&](double v) {
        return kSparkHeight - kMargin - (kSparkHeight - 2 * kMargin) * (most > 0 ? std::clamp(v / most, 0.0, 1.0) : 0);
    };
    std::string svg = "<svg class=\"spark\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + coordinate(kSparkWidth) +
                      "\" height=\"" + coordinate(kSparkHeight) + "\" viewBox=\"0 0 " + coordinate(kSparkWidth) + ' ' +
                      coordinate(kSparkHeight) + "\" role=\"img\"><title>" + escape(title) + "</title>";
    if (values.size() > 1) {
        svg += "<polyline fill=\"none\" stroke=\"" + std::string(kLineColour) + "\" stroke-width=\"1.5\" points=\"";
        for (size_t i = 0; i < values.size(); ++i)
            svg += (i ? " " : "") + coordinate(x(i)) + ',' + coordinate(y(values[i]));
        svg += "\"/>";
    }
    // The guard protects size() - 1 and back(); an empty list gives a drawing with just its title.
    if (!values.empty())
        svg += "<circle cx=\"" + coordinate(x(values.size() - 1)) + "\" cy=\"" + coordinate(y(values.back())) +
               "\" r=\"2.5\" fill=\"" + kPointColour + "\"/>";
    return svg + "</svg>";
}

} // namespace vornel::batch::html
