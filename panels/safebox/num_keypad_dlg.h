// The protection-password keypad "NumKeyPadDlg": the user clicks on-screen digit keys, shuffled at
// every showing, and sees one '*' per digit. OK turns the digits and the server's challenge into
// the proof that the take request carries, wipes the digits and tells the take dialog (mode 0) or
// the input bar (mode 1). The password itself never leaves the keypad. UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "panels/safebox/frame_dialog.h"

class CInputBoxBkg;

constexpr int kKeyPadMinDigits = 8;
constexpr int kKeyPadMaxDigits = 16;
constexpr int kKeyPadKeys = 12;

// The proof of the protocol: the digits in groups of four from the left (the last group 1 to 4
// digits, at most four groups) added up, plus challenge / 10000 and challenge % 10000 (both
// truncating toward zero). False, with *proof untouched, unless 8 to 16 digits '0'..'9' are given.
bool ComputeKeyPadProof(const char* digits, int32_t challenge, int32_t* proof);

// The keypad's owner (the input bar): the take dialog shows the keypad and reads its proof here.
class KeyPadOwner {
public:
    virtual ~KeyPadOwner() = default;
    virtual void ShowNumKeyPad(int show, int32_t challenge, int mode) = 0;
    // The keypad's last proof; 0 without a keypad.
    virtual int32_t GetKeyPadProof() = 0;
};

class CNumKeyPadDlg : public CFrameDialog {
public:
    // An index below bound, uniformly; the system's random source unless a test sets one.
    using RandomIndex = std::function<uint32_t(uint32_t bound)>;
    static void SetRandomSource(RandomIndex source);

    explicit CNumKeyPadDlg(SafeBoxServices* services) : CFrameDialog(services) {}
    ~CNumKeyPadDlg() override;

    // Shuffles the keys, then shows the keypad.
    void Activate() override;
    uint32_t HandleEvent(const ObjectEvent* ev) override;
    // Hides the keypad and wipes the digits.
    void Close() override;

    virtual void Create(int32_t challenge);
    virtual void Confirm();
    virtual void PressDigit(int key);
    virtual void Backspace();
    virtual void Clear();
    virtual void ShuffleKeys();

    void SetChallenge(int32_t challenge) { m_challenge = challenge; }
    int32_t GetProof() const { return m_proof; }
    void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }
    // Fisher-Yates over the first n entries with the random source.
    static void ShuffleDigits(int32_t* map, int n);
    void RelabelKeys();
    void UpdateDisplay();

    int DigitCount() const;
    int32_t GetDigitOnKey(int key) const { return key >= 0 && key < 10 ? m_map[key] : -1; }
    VisualObject* GetKey(int key) const { return key >= 0 && key < kKeyPadKeys ? m_keys[key] : nullptr; }
    CInputBoxBkg* GetDisplay() const { return m_display; }
    // Whether every byte of the digit buffer is zero (nothing of the password is left).
    bool IsDigitBufferWiped() const;

private:
    void CreateDisplay();
    void CreateKeys();
    void Wipe();

    int m_mode = 0;
    int32_t m_challenge = 0;
    int32_t m_proof = 0;
    int32_t m_map[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    char m_digits[20] = {};
    VisualObject* m_keys[kKeyPadKeys] = {};
    CInputBoxBkg* m_display = nullptr;
};
