#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// Charts over nights for the HTML reports: inline SVG, nights from left to right, the
// value axis from 0. Values are only drawn; the exact figures go in the texts.
namespace vornel::batch::html {

struct NightValue {
    double value = 0;
    std::string text; // the exact figure, shown on hover and in data-value
};

// One column per night: <rect class="bar" data-night data-value>.
void nightBarChart(std::ostream& out, std::string_view id, std::string_view caption,
                   const std::vector<std::string>& nights, const std::vector<NightValue>& values);

// A line through one point per night: <circle class="point" data-night data-value>.
void nightLineChart(std::ostream& out, std::string_view id, std::string_view caption,
                    const std::vector<std::string>& nights, const std::vector<NightValue>& values);

// One line per series (a value per night each) and a legend; points only up to about two
// months of nights, so that a year for many series stays small.
struct Series {
    std::string name;
    std::vector<double> values;
};
void nightSeriesChart(std::ostream& out, std::string_view id, std::string_view caption,
                      const std::vector<std::string>& nights, const std::vector<Series>& series);

// A small line of one value per night for a table cell, scaled to its own largest value
// from 0, the last night marked; `title` (text) is what it shows on hover.
std::string sparkline(const std::vector<double>& values, std::string_view title);

} // namespace vornel::batch::html
