// A scene with rich-text views in it: the core scene fixture plus helpers that describe a
// view's element chain as text, so that tests compare whole chains in one line.
#pragma once
#include <cstdio>
#include <string>
#include "engine/core/scene_fixture.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/rich_text_view.h"
#include "engine/widgets/text_link.h"
#include "platform/display.h"
#include "platform/window.h"

// Holds Ctrl down on the test display while it lives.
struct CtrlKey {
    explicit CtrlKey(bool down) { plat::input::Key(0, plat::VK_CONTROL, down); }
    ~CtrlKey() { plat::input::Key(0, plat::VK_CONTROL, false); }
};

class RichTextTest : public SceneTest {
protected:
    // A view of the given text area at (cx, cy), in the scene, created.
    template <class View = RichTextView>
    View* MakeView(int32_t w, int32_t h, uint32_t flags, double cx = 400, double cy = 300) {
        auto* v = new View();
        scene->AddObject(v, nullptr);
        v->MoveTo(cx, cy);
        v->Create(w, h, flags | RICHTEXT_FLAG_IMMEDIATE);
        v->Activate();
        return v;
    }

    // Runs of equal format: "[colour|size|face|style]text", objects as "[obj]".
    static std::string Describe(RichTextView* v) {
        std::string out;
        std::string format;
        for (TextElement* e = v->GetHead(); e; e = e->next) {
            std::string f;
            if (e->flags & RICHTEXT_ELEM_OBJECT) {
                f = "[obj]";
            } else {
                char buf[96];
                std::snprintf(buf, sizeof buf, "[%06x|%u|%s|%x]", e->color, static_cast<unsigned>(e->height),
                              e->font ? e->font : "?",
                              e->flags & (RICHTEXT_STYLE_ITALIC | RICHTEXT_STYLE_UNDERLINE | RICHTEXT_STYLE_BOLD |
                                          RICHTEXT_STYLE_URL_TEXT | RICHTEXT_STYLE_LINK));
                f = buf;
            }
            if (f != format || f == "[obj]") {
                out += f;
                format = f;
            }
            if (!(e->flags & RICHTEXT_ELEM_OBJECT)) {
                out += static_cast<char>(e->code & 0xFF);
                if (e->flags & RICHTEXT_ELEM_DBCS) out += static_cast<char>((e->code >> 8) & 0xFF);
            }
        }
        return out;
    }

    static TextElement* Nth(RichTextView* v, int n) {
        TextElement* e = v->GetHead();
        while (e && n-- > 0) e = e->next;
        return e;
    }
    static int CountElements(RichTextView* v) {
        int n = 0;
        for (TextElement* e = v->GetHead(); e; e = e->next) ++n;
        return n;
    }
    // The screen point of content point (x, y) of the view.
    static void ScreenPoint(RichTextView* v, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
        *sx = static_cast<int32_t>(v->GetCanvas()->GetLeft()) + x - v->GetScrollX();
        *sy = static_cast<int32_t>(v->GetCanvas()->GetTop()) + y - v->GetScrollY();
    }
    static std::string Text(RichTextView* v) {
        std::string s;
        for (TextElement* e = v->GetHead(); e; e = e->next) {
            if (e->flags & RICHTEXT_ELEM_OBJECT) continue;
            s += static_cast<char>(e->code & 0xFF);
            if (e->flags & RICHTEXT_ELEM_DBCS) s += static_cast<char>((e->code >> 8) & 0xFF);
        }
        return s;
    }
};
