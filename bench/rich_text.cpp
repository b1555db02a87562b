// A chat view of mixed markup (colours, faces, links, CJK text) held at its line limit:
// appending one line (the first line dropped) with the relayout and the redraw of the visible
// part, and scrolling by one page. Both at 100 and 1000 lines held: the cost must not grow
// with the number of lines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/kernel/game_core.h"
#include "engine/core/object_module.h"
#include "engine/widgets/rich_text_view.h"
#include "platform/fonts.h"

namespace {

Markup ChatLine(int i) {
    return FormatMarkup("<c=255>玩家%03d<> 说: <face=黑体>你好, 这局打得不错 hello<> "
                        "<url_text=http://kwzp.cn/r/%d,查看战绩> #r第%d局<> ok\r\n",
                        i % 1000, i, i);
}

struct ChatBench {
    std::unique_ptr<plat::FontLibrary> fonts;
    std::unique_ptr<GameCore> core;
    ObjectModule* scene = nullptr;
    RichTextView* view = nullptr;
    int next = 0;

    explicit ChatBench(int lines) {
        std::string error;
        fonts = plat::FontLibrary::Open(&error);
        if (!fonts) {
            std::fprintf(stderr, "fonts: %s\n", error.c_str());
            std::abort();
        }
        core = std::make_unique<GameCore>();
        scene = new ObjectModule(fonts.get());
        core->LoadModule(scene, true, false);
        view = new RichTextView();
        scene->AddObject(view, nullptr);
        view->MoveTo(400, 300);
        // The chat pane: 260 x 360 pixels, 14-pixel text, immediate redraws.
        view->Create(260, 360,
                     RICHTEXT_FLAG_FOLLOW | RICHTEXT_FLAG_LINKS | RICHTEXT_FLAG_SELECTABLE | RICHTEXT_FLAG_IMMEDIATE);
        view->SetMaxLines(lines);
        // Fill until the line limit drops lines.
        while (view->GetTopOrigin() == 0 || view->GetLineCount() < lines) Append();
        Settle();
    }
    void Append() { view->AppendText(ChatLine(next++)); }
    // Lets the scene take out the link objects of dropped lines.
    void Settle() {
        for (int i = 0; i < 3; ++i) core->Tick();
    }
};

void BM_ChatAppendAtLimit(benchmark::State& state) {
    ChatBench b(static_cast<int>(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        b.Append();
        if (++n % 64 == 0) {
            state.PauseTiming();
            b.Settle();
            state.ResumeTiming();
        }
    }
    state.counters["lines"] = b.view->GetLineCount();
    state.counters["elements"] = b.view->GetElementCount();
}
BENCHMARK(BM_ChatAppendAtLimit)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_ChatPageScroll(benchmark::State& state) {
    ChatBench b(static_cast<int>(state.range(0)));
    const int32_t page = b.view->GetTextHeight();
    // Pages within the last 90 lines, so that both sizes scroll over the same kind of text.
    const int32_t end = b.view->GetScrollY();
    const int32_t low = std::max(b.view->GetTopOrigin(), end - 5 * page);
    for (auto _ : state) {
        int32_t target = b.view->GetScrollY() - page;
        if (target < low) target = end;
        b.view->ScrollTo(target);
    }
    state.counters["lines"] = b.view->GetLineCount();
}
BENCHMARK(BM_ChatPageScroll)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
