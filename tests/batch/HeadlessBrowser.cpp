/*
 * Renders an HTML page in headless Chromium and brings back what a script measured in it, as JSON
 * text cut from the dumped DOM. The page is copied to a temporary folder with an error hook at the
 * start of its head and a probe before its last closing body tag. Both scripts get past the page's
 * script policy by hash, so they must be final before the hashes are taken.
 */
#include "tests/batch/HeadlessBrowser.h"
#include "tests/batch/ReportPage.h"
#include "tests/support/TestDatabase.h"

#include "tests/support/ChildProcess.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace vornel::test {
namespace {

namespace fs = std::filesystem;

// Before anything of the page runs: collect what goes wrong.
constexpr const char* kHook = R"(<script>
window.__probeErrors = [];
window.addEventListener('error', function (e) { window.__probeErrors.push(String(e.message)); });
document.addEventListener('securitypolicyviolation', function (e) {
  window.__probeErrors.push('policy: ' + e.violatedDirective + ' ' + e.blockedURI);
});
</script>)";

// `extra` is pasted into the script as source, between parentheses, so it must be one expression:
// a statement there is a syntax error, and the result element would not appear.
std::string probe(const std::string& extra) {
    return R"(<script>
(function () {
  var charts = {};
  document.querySelectorAll('svg.chart').forEach(function (svg) {
    charts[svg.id] = Array.prototype.map.call(svg.querySelectorAll('rect.bar'), function (r) {
      return { label: r.getAttribute('data-label'), value: r.getAttribute('data-value'),
               width: r.getBoundingClientRect().width };
    });
  });
  var result = { errors: window.__probeErrors, charts: charts,
                 resources: performance.getEntriesByType('resource').map(function (e) { return e.name; }),
                 extra: ()" + extra + R"() };
  var out = document.createElement('pre');
  out.id = 'vornel-probe';
  out.textContent = JSON.stringify(result);
  document.body.appendChild(out);
})();
</script>)";
}

// The page's policy runs its own script only; the probe's scripts are let in by their
// hashes, beside it, so that the page's policy is still what decides about the page.
void allowScripts(std::string& html, const std::vector<std::string>& scripts) {
    const std::string directive = "script-src ";
    const size_t at = html.find(directive);
    if (at == std::string::npos) throw std::runtime_error("the page has no script policy");
    std::string hashes;
    for (const std::string& script : scripts) {
        // The hash must cover the exact text between the tags, line breaks included: 8 is the
        // length of the opening tag, 9 that of the closing one.
        const std::string body = script.substr(8, script.size() - 8 - 9); // inside <script>...</script>
        const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(body), QCryptographicHash::Sha256);
        // The trailing space separates this hash from the next one, or from the sources the page
        // already lists.
        hashes += "'sha256-" + digest.toBase64().toStdString() + "' ";
    }
    html.insert(at + directive.size(), hashes);
}

std::string browser() {
    for (const char* name : {"/usr/bin/chromium-headless-shell", "/usr/bin/chromium"})
        if (fs::exists(name)) return name;
    throw std::runtime_error("no headless Chromium: install chromium-headless-shell (scripts/install-deps.sh)");
}

} // namespace

RenderedPage renderInBrowser(const fs::path& page, const std::string& extraProbe) {
    const fs::path folder = fs::temp_directory_path() / ("vornel-browser-" + std::to_string(::getpid()));
    // Calls in one process share this folder name, so what an earlier call left is cleared first.
    fs::remove_all(folder);
    fs::create_directories(folder / "profile");
    std::string html = readFile(page);
    const size_t head = html.find("<head>");
    const size_t bodyEnd = html.rfind("</body>");
    if (head == std::string::npos || bodyEnd == std::string::npos)
        throw std::runtime_error(page.string() + " is not a whole page");
    const std::string probeScript = probe(extraProbe);
    // The later position goes first: inserting the hook before it would shift the text and make
    // `bodyEnd` stale.
    html.insert(bodyEnd, probeScript);
    // 6 is the length of the head tag, so the hook stands ahead of the page's own head content.
    html.insert(head + 6, kHook);
    allowScripts(html, {kHook, probeScript});
    const fs::path copy = folder / "page.html";
    // The unnamed stream closes at the end of this statement, so the copy is complete before the
    // browser starts.
    std::ofstream(copy, std::ios::binary) << html;

    support::ProcessOptions options;
    options.timeLimit = std::chrono::seconds(60);
    const support::ProcessResult run = support::runProcess(
        browser(), {"--headless", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + (folder / "profile").string(),
                    "--enable-logging=stderr", "--v=0", "--window-size=1000,1400", "--dump-dom",
                    "file://" + copy.string()},
        options);
    // Removed before the status is looked at, so a failed run cleans up as well; the output is
    // already in `run`.
    fs::remove_all(folder);
    if (run.exitStatus != 0) throw std::runtime_error("the browser failed: " + run.errors);

    RenderedPage rendered;
    const std::string open = "<pre id=\"vornel-probe\">", close = "</pre>";
    const size_t start = run.output.find(open);
    if (start == std::string::npos) throw std::runtime_error("the probe did not run:\n" + run.errors);
    const size_t end = run.output.find(close, start);
    // The length leaves out the opening tag: with start 100, a tag of 23 characters and end 150,
    // 27 characters remain.
    rendered.probe = run.output.substr(start + open.size(), end - start - open.size());
    // The DOM is serialised: the JSON's own &, < and > come back as entities.
    rendered.probe = decoded(rendered.probe);
    std::istringstream errors(run.errors);
    for (std::string line; std::getline(errors, line);)
        if (line.find(":CONSOLE") != std::string::npos) rendered.consoleLines.push_back(line);
    return rendered;
}

} // namespace vornel::test
