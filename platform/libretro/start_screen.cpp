#include "platform/libretro/start_screen.h"

#include <string.h>

#include "platform/emulated/vga.h"

namespace Libretro::StartScreen {

namespace {

constexpr int Columns = Emulated::Vga::TextColumns;
constexpr uint8_t White = 0x0F, Grey = 0x07, Yellow = 0x0E, Cyan = 0x0B;

struct Cells {
    uint16_t Cell[Columns * Emulated::Vga::TextRows];
    int Row = 2;

    Cells() {
        for (uint16_t& c : Cell) c = Emulated::Vga::BlankCell;
    }

    void Put(int column, int row, const char* text, int length, uint8_t colour) {
        for (int i = 0; i < length && column + i < Columns; ++i)
            Cell[row * Columns + column + i] = static_cast<uint16_t>(colour << 8 | static_cast<uint8_t>(text[i]));
    }

    // A paragraph from column 2, its words wrapped before column 78.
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

    // A control and what it does, on a line of its own.
    void Control(const char* keys, const char* what) {
        Put(4, Row, keys, static_cast<int>(strlen(keys)), Cyan);
        Put(34, Row++, what, static_cast<int>(strlen(what)), Grey);
    }
};

Cells Compose() {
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
    s.Row += 1;
    s.Control("A, B, Start, Enter, Space", "start the gentle view");
    s.Control("F (keyboard)", "start the full effect");
    s.Control("Esc (keyboard)", "leave without starting");
    s.Row += 1;
    s.Paragraph(
        "With a controller alone, the full effect is chosen in the core's options (View: full). "
        "Once it runs, any key or button ends it.",
        Grey);
    return s;
}

}  // namespace

const uint32_t* Picture() {
    static uint32_t picture[Width * Height];
    static bool drawn = false;
    if (!drawn) {
        static uint8_t dots[Width * Height];
        const Cells cells = Compose();
        Emulated::RenderTextScreen(cells.Cell, dots);
        const uint32_t* colours = Emulated::TextColours();
        for (int i = 0; i < Width * Height; ++i) picture[i] = colours[dots[i]];
        drawn = true;
    }
    return picture;
}

}  // namespace Libretro::StartScreen
