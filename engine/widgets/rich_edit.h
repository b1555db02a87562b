// The engine's editable text field: a rich-text view with a caret, typed and pasted input, a
// key table, a maximum length in bytes of its text form, a placeholder, a password mode, a tab
// chain and a change notice with an optional history of sent texts. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "engine/widgets/rich_text_view.h"

class RichEdit : public RichTextView {
public:
    RichEdit() = default;

    uint32_t HandleEvent(const ObjectEvent* ev) override;
    // Markup objects are not made in an edit: object tags print as text.
    int ParseObjectTag(std::string) override { return 0; }
    // Text beyond the maximum length is cut at the insertion point, on a character
    // boundary; with the field full it is refused. The text already there is never deleted.
    void AppendText(const Markup& text) override;
    void OnLButtonDown(int32_t x, int32_t y) override;

    virtual void Create(int32_t width, int32_t height, uint32_t flags);
    virtual void SetNotify(uint32_t target, uint32_t code, bool hideOnEnter);
    // Answers true when the key was taken.
    virtual bool HandleKey(uint32_t key, uint32_t keyData);
    virtual void OnEnter();
    virtual void NotifyChanged();
    virtual void AddHistory(const char* text);
    virtual void OnCharInput(const InputState* state);
    virtual void OnEditKeyDown(const InputState* state);
    virtual void Paste();
    virtual void OnTab();
    virtual void OnEscape();
    virtual void OnLimitReached() {}
    // The text form in a new std::malloc'd buffer (the caller frees it).
    virtual char* GetText();
    virtual int32_t GetLength();
    virtual void SetPassword(bool on);
    virtual void SetNextEdit(RichEdit* edit) { m_nextEdit = edit; }
    virtual void Focus();
    virtual void DisableInput();
    virtual void EnableInput();
    virtual void SetPlaceholder(const Markup& text, uint32_t colour);

    void SetMaxLength(int32_t n) { m_maxLength = n; }
    int32_t GetMaxLength() const { return m_maxLength; }
    std::string GetTextString();
    bool IsPlaceholderShown() const { return m_placeholderShown != 0; }
    const std::vector<std::string>& GetHistory() const { return m_history; }

protected:
    // Bytes an element counts in the text form.
    static int32_t FormBytes(const TextElement* e);

    int32_t m_placeholderShown = 0;
    int32_t m_hideOnEnter = 0;
    RichEdit* m_nextEdit = nullptr;
    uint32_t m_notifyTarget = 0;
    uint32_t m_notifyCode = 0;
    std::vector<std::string> m_history;
    uint32_t m_historyIndex = 0;
    int32_t m_maxLength = -1;
    uint32_t m_placeholderKeptColour = 0;
};
