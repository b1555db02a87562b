// The chat pane's text view: the engine's rich text with the chat's own tag rules (sizes in twips,
// bold one pixel larger per tag, links made of the text that follows a tag, faces drawn from the
// face pictures), a three-slice skin background and a link opener that opens only web pages and
// the one folder the program itself names. UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "engine/widgets/rich_text_view.h"

// Style bits of the chat's current format.
constexpr uint32_t CHAT_STYLE_ITALIC = 0x10;
constexpr uint32_t CHAT_STYLE_UNDERLINE = 0x20;
constexpr uint32_t CHAT_STYLE_BOLD = 0x80;
constexpr uint32_t CHAT_STYLE_LINK = 0x2000;

class CChatView : public RichTextView {
public:
    // Where a clicked link goes: web pages (http/https only) and the folder the program allowed.
    using WebOpener = std::function<void(const std::string& url)>;
    using FolderOpener = std::function<void(const std::string& folder)>;

    CChatView() = default;
    using RichTextView::SetSize;

    void SetSize(int32_t width, int32_t height) override;
    void DrawBackgroundPicture(PictureInfo info, int32_t x, int32_t y, int32_t w, int32_t h) override;
    // A colour that reads on the pane's picture (chat_ink.h): players' colours may not.
    uint32_t InkColour(uint32_t colour) override;
    int ParseTag(std::string inner) override;
    // Faces ('#' and a four-byte name); other object tags go to the engine's rules.
    int ParseObjectTag(std::string inner) override;
    virtual int ParseFaceTag(const std::string& inner);
    void OpenLink(const char* url) override;
    void OnFocusLost() override;
    // Colour 0, size 12, weight 400, no italic or underline, face "宋体".
    virtual void ResetFormat();

    void SetWebOpener(WebOpener opener) { m_webOpener = std::move(opener); }
    void SetFolderOpener(FolderOpener opener) { m_folderOpener = std::move(opener); }
    // The one local folder a link may open (the screenshot folder); empty: none.
    void SetAllowedFolder(const std::string& folder) { m_allowedFolder = folder; }
    int32_t GetMaxFontSize() const { return m_maxFontSize; }
    uint32_t GetStyle() const { return m_format.style; }

protected:
    // The chat's walk: the engine's, except that a link rule may move the position past the
    // text it consumed.
    void ParseText(const char* text) override;

private:
    // The text after the tag that ends at the walk's position, up to the next '<', when that next
    // tag is "<>": appended as a link and consumed. False when it is not closed so.
    bool LinkFollowingText();
    void AppendChatLink(const std::string& target, const std::string& shown, const std::string& parameter);
    void CapSize();

    uint32_t m_paneColour = 0xFFFFFF;
    std::unordered_map<uint32_t, uint32_t> m_inks;  // asked colour -> drawn colour on this pane
    bool m_paneStale = true;                        // the background was drawn since the pane's colour was read
    size_t m_resumeAt = 0;                          // set by a link rule: where the walk goes on (0: after the tag)
    WebOpener m_webOpener;
    FolderOpener m_folderOpener;
    std::string m_allowedFolder;
};
