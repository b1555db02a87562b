// QrBoard: the mobile-app QR board at the board's top-right corner, a part the board owns: its
// toggle button, the background with the close and site buttons, the QR picture and the mobile-app
// page the site button opens. The parts are made with the board's controls; they are scene
// entities the engine owns, referenced here (null: not made). Without a board (default
// construction) nothing is made or opened. UI thread only.
#pragma once
#include <string>

class Button;
class CKwzpBoard;
class PictureEntity;

class QrBoard {
public:
    QrBoard() = default;
    explicit QrBoard(CKwzpBoard& board) : m_board(&board) {}
    QrBoard(const QrBoard&) = delete;
    QrBoard& operator=(const QrBoard&) = delete;

    // Makes the toggle button (hidden) and the close and site buttons on the background, which
    // the board made before; the background hides.
    void CreateQrControls();
    // The site button's click: the mobile-app page in the browser (nothing without a page).
    void OpenMobileAppPage();
    // The mobile-app page: [Web] WebHost of the game's ini and the page's path (empty: none).
    std::string GetMobileAppPage();
    // Registers the QR picture of the text as "QRCode_Image.bmp"; 0 when the text does not encode.
    int MakeQrPicture(const char* text);  // never called in this game
    // Lays the parts out for a board rectangle at (left, top) of the given width. fitsWorkArea: the
    // window fits the work area (else the whole board hides).
    void Layout(double left, double top, double width, bool fitsWorkArea);
    // The toggle button's click: a shown board hides with its button, a hidden one shows (its
    // button stays hidden where the window does not fit the work area).
    void Toggle(bool fitsWorkArea);
    // The close button's click: board, picture and toggle button hide.
    void Close();
    // The mobile-app page of a web host ("" without a host).
    static std::string MobileAppPage(const std::string& webHost);

    Button* toggle = nullptr;
    Button* close = nullptr;
    Button* site = nullptr;
    PictureEntity* background = nullptr;
    PictureEntity* picture = nullptr;

private:
    CKwzpBoard* m_board = nullptr;
};
