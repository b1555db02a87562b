// QrBoard: the mobile-app QR board at the board's top-right corner: its toggle button, the
// background with the close and site buttons, and the QR picture. The board makes the parts with
// its controls; they are scene entities the engine owns, referenced here (null: not made).
// UI thread only.
#pragma once
#include <string>

class Button;
class PictureEntity;

class QrBoard {
public:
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
};
