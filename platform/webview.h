// A web page drawn into a pixel surface: HTML and CSS laid out by litehtml (no JavaScript), pages and
// pictures fetched over http/https. Every navigation, from the owner or from a clicked link, is put to
// the before-navigate hook first. Loading runs on a worker thread; the owner calls Update on its own
// thread to take a finished page in. One owner thread per view.
// A page is bounded before it is laid out (nesting, element count, the re-layouts nested tables and
// shrinking boxes cost), its pictures share one fetch deadline and one memory budget, and a load that
// outlives its deadline is given up. The owner never waits for a worker: a load that is stopped or
// given up runs on alone and its result is thrown away.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace plat {

struct WebLimits {
    size_t maxDepth = 256;  // element nesting
    size_t maxElements = 50000;
    // Layout work: each element weighs 3 for every table, inline block, float or positioned box
    // around it (those lay their content out several times); the sum may not pass this.
    uint64_t maxLayoutWork = 2000000;
    uint32_t loadMs = 30000;          // fetch, pictures and layout of one page together
    uint32_t picturesMs = 10000;      // all pictures of a page together
    size_t pictureBytes = 32u << 20;  // decoded pictures of a page; each kept at most view-sized
};

struct WebLink {
    std::string text;  // the link's inner text, UTF-8 as the page has it
    std::string url;   // absolute
    int left = 0, top = 0, right = 0, bottom = 0;
};

class WebView {
public:
    WebView(int width, int height);
    ~WebView();  // ends a running load without waiting for it
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    // Answers false to cancel a navigation to the URL.
    using BeforeNavigate = std::function<bool(const std::string& url)>;
    void SetBeforeNavigate(BeforeNavigate hook) { m_hook = std::move(hook); }
    // For the loads started after the call.
    void SetLimits(const WebLimits& limits) { m_limits = limits; }

    // Asks the hook, then starts loading (a running load is ended). GET without post data, POST with it.
    // False when the hook refused or the URL is not http/https; the shown page stays then.
    bool Navigate(const std::string& url, const std::vector<std::pair<std::string, std::string>>& headers = {},
                  const std::string& postData = {});
    // Shows the given HTML (UTF-8) at once; relative links and pictures resolve against baseUrl.
    void ShowHtml(const std::string& html, const std::string& baseUrl);

    // Takes a finished load in, or gives up one past its deadline (owner's thread). True when the
    // picture changed.
    bool Update();
    bool IsLoading() const { return m_load != nullptr; }
    // Waits (real time) until no load runs, then Update. For tests and shutdown.
    bool WaitLoaded(uint32_t ms);

    void Resize(int width, int height);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // 32-bit blue-green-red-alpha pixels, Width x Height, rows top to bottom.
    const std::vector<uint32_t>& Pixels() const { return m_pixels; }

    const std::string& Url() const { return m_url; }
    const std::string& Title() const { return m_title; }
    const std::string& LastError() const { return m_error; }
    // Bytes of decoded pictures the shown page holds.
    size_t PictureBytes() const;
    // Load workers still running in the process, stopped ones included (for shutdown and tests).
    static int RunningWorkers();
    std::vector<WebLink> Links() const;

    // A click at a point of the surface: a link under it is navigated to (through the hook).
    bool ClickAt(int x, int y);
    // Clicks every link whose inner text equals the text (GBK, compared after conversion), in
    // document order; answers how many were clicked.
    int ClickLinkByText(const std::string& gbkText);

    struct Page;  // a laid-out document with its drawing context
    struct Load;  // what a load's worker shares with the view

private:
    void StartLoad(std::string url, std::vector<std::pair<std::string, std::string>> headers, std::string post,
                   int hops = 0);
    void Stop();
    void Render();
    void Adopt(std::unique_ptr<Page> page);

    BeforeNavigate m_hook;
    int m_width, m_height;
    std::vector<uint32_t> m_pixels;
    std::string m_url, m_title, m_error;
    std::unique_ptr<Page> m_page;
    WebLimits m_limits;
    std::shared_ptr<Load> m_load;  // the running load, if any
    uint32_t m_loadStart = 0, m_loadMs = 0;
};

}  // namespace plat
