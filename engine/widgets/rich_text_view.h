// The engine's rich-text pane: a chain of text elements (characters, GBK pairs, hosted
// pictures, animations and buttons, links) built from markup, laid out in lines inside a text
// area, scrolled, and optionally selectable and editable. Base of RichEdit and
// SkinnedRichTextView; subclasses replace the tag hooks and a few others.
// The view owns its elements (from its own pool), the pixel cache and the face table; its
// surfaces, scroll bars, hosted objects and link objects are scene children. Elements are
// referenced only by the view: every operation that frees elements also drops the caret,
// selection and hovered-link references that pointed at them. UI thread only.
#pragma once
#include "platform/markup_text.h"
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "engine/kernel/memory_pool.h"
#include "engine/core/visual_object.h"
#include "engine/widgets/rich_text_markup.h"
#include "engine/widgets/widget_settings.h"

class SurfaceEntity;
class ScrollBar;
class ObjectHolder;
class TextLink;
struct PictureInfo;

// View flags.
constexpr uint32_t RICHTEXT_FLAG_SCROLLBARS = 0x1;
constexpr uint32_t RICHTEXT_FLAG_FOLLOW = 0x2;
constexpr uint32_t RICHTEXT_FLAG_SELECTABLE = 0x4;
constexpr uint32_t RICHTEXT_FLAG_EXTRA = 0x8;
constexpr uint32_t RICHTEXT_FLAG_BG_PICTURE = 0x100;
constexpr uint32_t RICHTEXT_FLAG_BG_COLOR = 0x200;
constexpr uint32_t RICHTEXT_FLAG_LINKS = 0x400;
constexpr uint32_t RICHTEXT_FLAG_URL_LOAD = 0x800;
constexpr uint32_t RICHTEXT_FLAG_SINGLE_LINE = 0x2000;
constexpr uint32_t RICHTEXT_FLAG_CARET = 0x4000;
constexpr uint32_t RICHTEXT_FLAG_AUTO_HEIGHT = 0x8000;
constexpr uint32_t RICHTEXT_FLAG_PASSWORD = 0x10000;
constexpr uint32_t RICHTEXT_FLAG_IMMEDIATE = 0x20000;
constexpr uint32_t RICHTEXT_FLAG_HISTORY = 0x40000;
constexpr uint32_t RICHTEXT_FLAG_HIDE_ON_BLUR = 0x80000;
constexpr uint32_t RICHTEXT_FLAG_NOTIFY = 0x100000;

// Element flags (kind and style bits).
constexpr uint32_t RICHTEXT_ELEM_CHAR = 0x1;
constexpr uint32_t RICHTEXT_ELEM_DBCS = 0x2;
constexpr uint32_t RICHTEXT_ELEM_OBJECT = 0x8;
constexpr uint32_t RICHTEXT_STYLE_ITALIC = 0x10;
constexpr uint32_t RICHTEXT_STYLE_UNDERLINE = 0x20;
constexpr uint32_t RICHTEXT_STYLE_BOLD = 0x80;
constexpr uint32_t RICHTEXT_STYLE_URL_TEXT = 0x100;
constexpr uint32_t RICHTEXT_ELEM_BUTTON = 0x200;
constexpr uint32_t RICHTEXT_ELEM_LINK_START = 0x400;
constexpr uint32_t RICHTEXT_ELEM_LINK_END = 0x800;
constexpr uint32_t RICHTEXT_ELEM_LINE_FEED = 0x1000;
constexpr uint32_t RICHTEXT_STYLE_LINK = 0x2000;
constexpr uint32_t RICHTEXT_ELEM_NOT_DRAWN = 0x4000;
constexpr uint32_t RICHTEXT_ELEM_HIDDEN = 0x8000;

// UI events every rich-text pane takes.
constexpr uint32_t UIE_RICHTEXT_RENDER = 80000002;
constexpr uint32_t UIE_RICHTEXT_COPY = 80000003;
constexpr uint32_t UIE_RICHTEXT_POINT = 80000004;
constexpr uint32_t UIE_RICHTEXT_CLEAR = 80000005;
constexpr uint32_t UIE_RICHTEXT_OPEN_RUN = 80000006;   // p1: TextElement*
constexpr uint32_t UIE_RICHTEXT_OPEN_LINK = 80000007;  // p1: NUL-terminated target text
constexpr uint32_t UIE_RICHTEXT_APPEND = 80000008;     // p1: a Markup made with new, deleted by the view
// Sent to hosted objects when the text area changes size: p1 width, p2 height.
constexpr uint32_t RICHTEXT_EVT_RESIZE = 1050;

constexpr int32_t RICHTEXT_MAX_FACES = 20;
constexpr int32_t RICHTEXT_DEFAULT_MAX_LINES = 1000;

struct TextElement {
    int32_t x = 0;
    int32_t y = 0;  // top of the box; boxes sit on the bottom of their line
    uint16_t width = 0;
    uint16_t height = 0;
    int32_t lineTop = 0;
    int32_t spacing = 0;  // extra pixels after the element
    uint32_t flags = 0;
    uint32_t code = 0;           // character bytes in text order, or a hosted object's id
    uint32_t color = 0;          // COLORREF
    const char* font = nullptr;  // an entry of the view's face table
    TextElement* next = nullptr;

    int32_t Extent() const { return width + spacing; }
    int32_t LineHeight() const { return y - lineTop + height; }
    bool Hidden() const { return (flags & RICHTEXT_ELEM_HIDDEN) != 0; }
};

// The next element that is not hidden; hidden ones passed take the position of the one
// before them. Null for null.
TextElement* NextVisibleElement(TextElement* e);

class RichTextView : public VisualObject {
public:
    RichTextView();
    ~RichTextView() override;

    // ---- Object (scene overrides).
    void MoveTo(double x, double y) override;
    void MoveBy(double dx, double dy) override;
    void Scale(double sx, double sy) override;
    void SetDraggable(bool on) override;
    uint32_t HandleEvent(const ObjectEvent* ev) override;

    // ---- Creation, size, background, faces.
    virtual void Create(int32_t width, int32_t height, uint32_t flags, int32_t spare = 0);
    virtual void CreateExtra() {}
    virtual void CreateScrollBars();
    virtual void RedrawBackground();
    using VisualObject::SetSize;
    virtual void SetSize(int32_t width, int32_t height);
    virtual void Invalidate() { Redraw(); }
    virtual void SetMaxLines(int32_t n);
    virtual void SetBackgroundSize(int32_t width, int32_t height);
    virtual void SetBackgroundColor(uint32_t colour);
    virtual void SetBackgroundPicture(const char* name);
    virtual void DrawBackgroundPicture(PictureInfo info, int32_t x, int32_t y, int32_t w, int32_t h);
    virtual int ParseTag(std::string inner);
    virtual int ParseObjectTag(std::string inner);
    virtual int32_t AddFontName(const char* name);
    // The colour (COLORREF) an element asking for `colour` is drawn in.
    virtual uint32_t InkColour(uint32_t colour) { return colour; }
    virtual int32_t GetTextWidth() { return static_cast<int32_t>(m_textWidth); }
    virtual int32_t GetTextHeight() { return static_cast<int32_t>(m_textHeight); }
    virtual double GetHostZ();
    virtual int32_t GetElementCount() { return m_elementCount; }
    // The append event's text (a Markup made with new), deleted here.
    virtual void AppendTextAndFree(Markup* text);
    virtual void AppendText(const Markup& text);
    virtual void AppendObject(ObjectHolder* holder);
    virtual void AutoScroll();
    virtual void Redraw();
    virtual void DeleteBackward();
    virtual void DeleteForward();
    virtual void DeleteAt(int32_t index);
    virtual void DeleteRange(TextElement* first, TextElement* stop);
    virtual void DeleteElement(TextElement* e);
    virtual void RemoveObjectById(uint32_t id, bool remove);
    virtual void HideAt(int32_t index);
    virtual void ShowAt(int32_t index);
    virtual void ShowAll();
    virtual void FreeElement(TextElement* e);
    virtual void Clear();
    virtual void UpdateScrollBars();
    virtual void OpenLink(const char* url);
    virtual void OnWheelUp() { ScrollUp(); }
    virtual void OnWheelDown() { ScrollDown(); }
    virtual int OnUrlLoad(const char* text, const char* target, int32_t value, const char* extra);
    virtual void OnPointEvent(int32_t, int32_t) {}
    virtual void OnMouseMove(int32_t x, int32_t y);
    virtual void OnDrag(int32_t x, int32_t y);
    virtual void OnLButtonDown(int32_t x, int32_t y);
    virtual void OnLButtonUp(int32_t x, int32_t y);
    virtual void OnKeyDown(uint32_t key, uint32_t keyData);
    virtual void OnDblClick(int32_t x, int32_t y);
    virtual void OnFocusLost();
    virtual void CreateCaret();
    virtual void PlaceCaret(TextElement* e);
    virtual void HideCaret();
    virtual void ShowHandCursor();
    virtual void ShowArrowCursor();
    virtual void Render(bool useCache);
    virtual void ScreenToContent(int32_t* x, int32_t* y);
    virtual void UpdateExtents();
    // Positions up to count elements from first, starting at the pen; answers the new pen.
    virtual void LayoutRun(int32_t penX, int32_t penY, TextElement* first, int32_t count, int32_t* outX, int32_t* outY);

    // ---- Non-virtual operations.
    // The view's flags word (the entity's flag word is SetFlags).
    void SetViewFlags(uint32_t flags);
    uint32_t GetViewFlags() const { return m_flags; }
    void SetSelectable(bool on);
    void EnableLinks(bool on);
    void SetMaxFontSize(int32_t n) { m_maxFontSize = n; }
    // Room kept under the last line once the text fills the view (0 by default).
    void SetBottomPadding(int32_t n) { m_bottomPadding = n > 0 ? n : 0; }
    void SetLayoutOffset(int32_t x, int32_t y);
    void SetTextColor(uint32_t colour);
    uint32_t GetTextColor() const { return m_format.colour; }
    void SetFontSize(int32_t n) { m_format.size = n; }
    int32_t GetFontSize() const { return m_format.size; }
    void SetFontFace(const char* face);
    const char* GetFontFace() const { return m_format.face; }
    void SetLineSpacing(int32_t n);
    void SetCharSpacing(int32_t n) { m_charSpacing = n; }
    void SetCaretColor(uint32_t colour);
    // The entry for name; unknown names are counted while there is room, else the default face.
    const char* FindFontName(const char* name);
    int32_t GetFontNameCount() const { return m_fontNameCount; }
    EntityRect GetTextRect();
    void UpdateClip();
    void ResizeHostedObjects();
    void RemoveHostedObjects();
    SurfaceEntity* GetCanvas() { return m_canvas; }
    ScrollBar* GetVertScrollBar() { return m_vertBar; }
    ScrollBar* GetHorzScrollBar() { return m_horzBar; }
    uint32_t GetContentHeight() const { return m_contentHeight; }
    uint32_t GetContentWidth() const { return m_contentWidth; }

    // ---- Elements (chain operations).
    int AppendChar(const char* p);
    TextElement* MakeObjectElement(ObjectHolder* holder);
    void AppendElement(TextElement* e);
    TextElement* PrevElement(TextElement* e);
    TextElement* TruncateAt(TextElement* e);
    TextElement* FreeRange(TextElement* first, TextElement* stop);
    void AttachAndLayout(TextElement* first);
    void RelayoutAll();
    void RemoveFirstLine();
    void Recount();
    void LayoutNewElements();
    void BindLink(TextElement* first, uint32_t linkId);
    TextLink* LinkFromStart(TextElement* first);
    TextLink* FindLinkObject(TextElement* e);

    // ---- Scrolling, rendering and queries.
    void ScrollTo(int32_t position);
    void ScrollUp();
    void ScrollDown();
    void ScrollToTop();
    void ScrollToEnd();
    void DrawElement(TextElement* e, bool reuse);
    void ClipHostedObjects();
    void DetachHostedObjects();
    TextElement* ElementAtPoint(int32_t x, int32_t y);
    TextElement* ElementAtLine(int32_t y);
    TextElement* ElementAt(int32_t i);
    TextElement* LastElement();
    TextElement* LastOfLine(TextElement* e);
    TextElement* CaretPositionAt(int32_t x, int32_t y);
    TextElement* CaretPositionAfter(int32_t x, int32_t y);
    int32_t GetCanvasFontSize();
    int32_t LineGap(const TextElement* e) const;
    int32_t LineAdvance(int32_t y, int32_t h) const;

    // ---- Selection, caret, links, clipboard.
    void OpenUrlRun(TextElement* e);
    void SelectRange(TextElement* first, TextElement* stop);
    void ClearSelection();
    void UpdateSelection();
    void SelectWordAt(int32_t x, int32_t y);
    void SelectAll();
    void CopySelection();
    void PasteText();
    // The selected text as CopySelection builds it (empty when nothing would be copied).
    std::string SelectionText();
    void CaretLeft();
    void CaretRight();
    void CaretUp();
    void CaretDown();
    bool CaretActive();
    // The view takes the keyboard focus.
    void TakeFocus();

    // ---- State (tests and subclasses read these).
    TextElement* GetHead() const { return m_head; }
    TextElement* GetTail() const { return m_tail; }
    TextElement* GetCaretElement() const { return m_caretElement; }
    TextElement* GetSelectionFirst() const { return m_selectionFirst; }
    TextElement* GetSelectionStop() const { return m_selectionStop; }
    TextLink* GetHoveredLink() const { return m_hoveredLink; }
    int32_t GetLineCount() const { return m_lineCount; }
    int32_t GetMaxLines() const { return m_maxLines; }
    int32_t GetScrollX() const { return m_scrollX; }
    int32_t GetScrollY() const { return m_scrollY; }
    int32_t GetTopOrigin() const { return m_topOrigin; }
    SurfaceEntity* GetCaretSurface() { return m_caretSurface; }
    SurfaceEntity* GetSelectionLayer() { return m_selectionLayer; }
    SurfaceEntity* GetBackgroundSurface() { return m_backgroundSurface; }
    bool IsSelecting() const { return m_selecting != 0; }
    const std::vector<uint32_t>& GetHostedIds() const { return m_hostedIds; }
    uint32_t GetRenderCount() const { return m_renderCount; }
    bool IsRedrawPending() const { return m_redrawPending != 0; }

protected:
    // The body of AppendText for markup the view already holds (an edit's cut head of a Markup,
    // the append event's text).
    void AppendMarkupBytes(const char* text);
    // The markup's bytes, for a view that reads them before the walk (an edit counting its room).
    static const char* MarkupText(const Markup& markup) { return MarkupBytes::Of(markup); }
    // Reads markup the view holds (from AppendMarkupBytes only) into elements.
    virtual void ParseText(const char* text);
    // The walk's sink: forwards to the virtual hooks.
    class Walker : public RichTextSink {
    public:
        explicit Walker(RichTextView* v) : m_view(v) {}
        int WalkChar(const char* p) override { return m_view->AppendChar(p); }
        int WalkTag(const std::string& inner) override { return m_view->ParseTag(inner); }
        int WalkObjectTag(const std::string& inner) override { return m_view->ParseObjectTag(inner); }
        void WalkReset() override { m_view->RestoreFormat(); }
        size_t& WalkPosition() override { return m_view->m_parsePos; }

    private:
        RichTextView* m_view;
    };
    friend class Walker;

    struct Format {
        int32_t size = 0;
        char face[RICHTEXT_FACE_BYTES] = {};
        uint32_t colour = 0;
        uint32_t style = 0;
    };

    void SaveFormat();
    // What comes in goes where the selection was: an editable view deletes the selection first,
    // another appends at the end.
    void ReplaceSelection();
    // One bar of UpdateScrollBars: content and room along the bar's direction.
    void UpdateScrollBar(ScrollBar* bar, int32_t& shown, double pos, uint32_t content, uint32_t room, double step);
    void RestoreFormat();
    // Appends text (a GBK string, no markup) as characters in the current format.
    void AppendPlain(const std::string& text);
    void AppendLink(const std::string& target, const std::string& shown, const std::string& hover);
    ObjectHolder* NewHolder();
    // Drops every reference to the elements first..stop (stop excluded; null: to the end)
    // before they are freed.
    void ForgetElements(TextElement* first, TextElement* stop);
    bool Precedes(const TextElement* a, const TextElement* b) const;
    void RemoveLater(SceneEntity* object);
    SceneEntity* FindSceneObject(uint32_t id);
    void ApplyTextAreaSize(int32_t width, int32_t height);
    void LeaveHoveredLink();
    // Line marks: the first element of lines in chain order, so that finding the line at a
    // height does not walk the whole chain. Appending extends them; any other change of the
    // layout drops them, and with them the cached pixels (elements may have moved).
    void InvalidateMarks() {
        m_marks.clear();
        m_marksValid = false;
        m_drawnScrollY = 0x0F000000;
    }
    void ExtendMarks(TextElement* from);

    // Surfaces and bars.
    SurfaceEntity* m_backgroundSurface = nullptr;
    SurfaceEntity* m_canvas = nullptr;
    SurfaceEntity* m_selectionLayer = nullptr;
    SurfaceEntity* m_caretSurface = nullptr;
    ScrollBar* m_vertBar = nullptr;
    ScrollBar* m_horzBar = nullptr;
    SceneEntity* m_extraObject = nullptr;
    int32_t m_vertBarShown = 0;
    int32_t m_horzBarShown = 0;

    uint32_t m_flags = RICHTEXT_FLAG_FOLLOW | RICHTEXT_FLAG_BG_COLOR;
    int32_t m_maxLines = RICHTEXT_DEFAULT_MAX_LINES;
    int32_t m_lineCount = 0;
    int32_t m_elementCount = 0;
    int32_t m_maxFontSize = 1000;
    int32_t m_bottomPadding = 0;
    double m_lineSpacing = 0.2;
    int32_t m_charSpacing = 0;
    std::map<const TextElement*, uint32_t> m_linkMap;
    TextElement* m_runTail = nullptr;
    TextElement* m_runHead = nullptr;
    int32_t m_runCount = 0;
    const char* m_parseText = nullptr;
    size_t m_parsePos = 0;
    int32_t m_redrawPending = 0;
    uint32_t m_lastRenderTime = 0;
    uint32_t m_textWidth = 0;
    uint32_t m_textHeight = 0;
    std::string m_backgroundPictureName;
    uint32_t m_backgroundColour = 0xFFFFFF;
    int32_t m_layoutOffsetX = 0;
    int32_t m_layoutOffsetY = 0;
    int32_t m_topOrigin = 0;
    int32_t m_scrollX = 0;
    int32_t m_scrollY = 0;
    int32_t m_drawnScrollY = 0x0F000000;
    uint32_t m_contentHeight = 0;
    uint32_t m_contentWidth = 0;
    std::unique_ptr<MemoryPool> m_pool;
    std::vector<uint32_t> m_hostedIds;
    // The current format.
    Format m_format{14, {}, 0x010101, 0};
    Format m_savedFormat;
    std::vector<uint32_t> m_pixelCache;
    int32_t m_penX = 0;
    int32_t m_penY = 0;
    int32_t m_lineHeight = 0;
    TextElement* m_head = nullptr;
    TextElement* m_tail = nullptr;
    TextElement* m_caretElement = nullptr;
    TextElement* m_selectionFirst = nullptr;
    TextElement* m_selectionStop = nullptr;
    int32_t m_reuseX = 0;
    int32_t m_reuseY = 0;
    TextLink* m_hoveredLink = nullptr;
    int32_t m_anchorX = 0, m_anchorY = 0;
    int32_t m_dragX = 0, m_dragY = 0;
    int32_t m_selecting = 0;
    char m_fontNames[RICHTEXT_MAX_FACES][RICHTEXT_FACE_BYTES] = {};
    int32_t m_fontNameCount = 0;
    uint32_t m_caretColour = 0;
    uint32_t m_renderCount = 0;
    std::vector<TextElement*> m_marks;
    bool m_marksValid = false;
};
