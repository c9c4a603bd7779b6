#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vornel::test {

// A report page as a real browser (headless Chromium) shows it, offline.
struct RenderedPage {
    // What the probe script wrote once the page had loaded: a JSON object with
    // "errors" (uncaught errors and policy violations), "resources" (every resource the
    // page asked for: file, network or data) and "charts" (per chart id, its bars with
    // label, value and drawn width), plus what `extraProbe` added under "extra".
    std::string probe;
    std::vector<std::string> consoleLines; // every console message the page logged
};

// Loads a copy of `page` with the probe around it. `extraProbe` is a JavaScript
// expression evaluated last (after the page's own script ran), whose value lands in
// "extra". Throws when the browser cannot be run.
RenderedPage renderInBrowser(const std::filesystem::path& page, const std::string& extraProbe = "null");

} // namespace vornel::test
