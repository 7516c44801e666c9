#include "platform/emulated/warning_screen.h"

#include <string.h>

#include "platform/emulated/vga.h"

namespace Emulated {

namespace {

constexpr int Columns = Vga::TextColumns, Rows = Vga::TextRows;
// Text attributes: the colour of the character on black.
constexpr uint8_t White = 0x0F, Grey = 0x07, Yellow = 0x0E, Cyan = 0x0B;

struct Cells {
    uint16_t Cell[Columns * Rows];
    int Row = 2;

    Cells() {
        for (uint16_t& c : Cell) c = Vga::BlankCell;
    }

    void Put(int column, int row, const char* text, int length, uint8_t colour) {
        if (row >= Rows) return;
        for (int i = 0; i < length && column + i < Columns; ++i)
            Cell[row * Columns + column + i] = static_cast<uint16_t>(colour << 8 | static_cast<uint8_t>(text[i]));
    }

    // A paragraph from column 2, its words wrapped before column 78, and a
    // blank line after it.
    void Paragraph(const char* text, uint8_t colour) {
        constexpr int Left = 2, Right = 78;
        const char* p = text;
        while (*p != 0) {
            int length = static_cast<int>(strlen(p));
            if (length > Right - Left) {
                length = Right - Left;
                while (length > 0 && p[length] != ' ') --length;
                if (length == 0) length = Right - Left;
            }
            Put(Left, Row++, p, length, colour);
            p += length;
            while (*p == ' ') ++p;
        }
        ++Row;
    }
};

}  // namespace

void DrawWarningScreen(const WarningControl* controls, int count, const char* closing, uint32_t* picture) {
    Cells s;
    s.Paragraph("MORVENTIL (1991), a colour animation for a PC with a VGA adapter", White);
    s.Paragraph("WARNING: the full effect flashes " MORVENTIL_FLASH_FIGURE
                ", far above the limit of 3 flashes a second that WCAG 2.3.1 sets to protect people "
                "with photosensitive epilepsy. Do not start it if you, or anyone who may see the "
                "screen, may be sensitive to flashing light.",
                Yellow);
    s.Paragraph(
        "The gentle view shows the same program on a slower machine, with colours that "
        "change at a limited pace: it flashes " MORVENTIL_GENTLE_FLASH_FIGURE ".",
        Grey);
    // The controls in two columns, what they start two columns after the
    // longest keys.
    int keysWidth = 0;
    for (int i = 0; i < count; ++i) {
        const int width = static_cast<int>(strlen(controls[i].Keys));
        if (width > keysWidth) keysWidth = width;
    }
    s.Row += 1;
    for (int i = 0; i < count; ++i) {
        s.Put(4, s.Row, controls[i].Keys, static_cast<int>(strlen(controls[i].Keys)), Cyan);
        s.Put(4 + keysWidth + 2, s.Row++, controls[i].What, static_cast<int>(strlen(controls[i].What)), Grey);
    }
    s.Row += 1;
    s.Paragraph(closing, Grey);
    static uint8_t dots[TextScreenWidth * TextScreenHeight];
    RenderTextScreen(s.Cell, dots);
    const uint32_t* colours = TextColours();
    for (int i = 0; i < TextScreenWidth * TextScreenHeight; ++i) picture[i] = colours[dots[i]];
}

}  // namespace Emulated
