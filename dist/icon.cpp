// morventil-icon: a square icon cut from a screen the capture tool wrote.
//
//   morventil-icon [--maskable] SCREEN.png SIZE ICON.png
//
// SCREEN.png is the screen as the capture tool's --png writes it (320x200 for
// the 256-colour mode), shown at 4:3 as the window and a monitor show it: each
// row is taller than a column is wide. The icon is the largest square of that
// shown picture, from its middle, scaled to SIZE x SIZE (1 to 1024) by the
// share of each icon pixel that each screen pixel covers, averaged in linear
// light. Writes an 8-bit RGB PNG.
//
// --maskable makes the icon a platform may cut to a circle or a rounded
// square: the whole shown picture across, its top and bottom rows repeated
// above and below it to fill the square, so that its text lies well inside
// the middle circle of 80 % of the side that every such cut leaves.
//
// Exit status: 0; 1 when SCREEN.png cannot be read; 2 for a malformed command
// line; 3 when ICON.png cannot be written. Each failure is one line on
// standard error.
#include <png.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

int Fail(int status, const std::string& line) {
    fprintf(stderr, "morventil-icon: %s\n", line.c_str());
    return status;
}

double Linear(uint8_t c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

uint8_t Encoded(double v) {
    const double s = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return static_cast<uint8_t>(std::lround(std::fmin(std::fmax(s, 0.0), 1.0) * 255));
}

// The weights that take `from` samples starting at `first` (each `step` wide
// in shown units) onto `to` equal cells spanning the same length: weight[i][j]
// is the share of cell i that sample j covers.
struct Span {
    int First, Count;
    std::vector<double> Weights;  // Count weights per cell
};

std::vector<Span> Cells(int to, double first, double from) {
    std::vector<Span> cells(to);
    for (int i = 0; i < to; ++i) {
        const double lo = first + static_cast<double>(i) * from / to;
        const double hi = first + static_cast<double>(i + 1) * from / to;
        Span& cell = cells[i];
        cell.First = static_cast<int>(std::floor(lo));
        const int last = static_cast<int>(std::ceil(hi)) - 1;
        cell.Count = last - cell.First + 1;
        for (int j = cell.First; j <= last; ++j) {
            const double covered = std::fmin(hi, j + 1.0) - std::fmax(lo, static_cast<double>(j));
            cell.Weights.push_back(covered / (hi - lo));
        }
    }
    return cells;
}

}  // namespace

int main(int argc, char** argv) {
    const bool maskable = argc > 1 && std::string(argv[1]) == "--maskable";
    if (maskable) {
        --argc;
        ++argv;
    }
    if (argc != 4) return Fail(2, "usage: morventil-icon [--maskable] SCREEN.png SIZE ICON.png");
    char* end = nullptr;
    const long size = strtol(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0' || size < 1 || size > 1024)
        return Fail(2, std::string("SIZE must be a whole number from 1 to 1024, not '") + argv[2] + "'");

    png_image in{};
    in.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&in, argv[1]) == 0)
        return Fail(1, std::string("cannot read ") + argv[1] + ": " + in.message);
    in.format = PNG_FORMAT_RGB;
    const int width = static_cast<int>(in.width), height = static_cast<int>(in.height);
    std::vector<uint8_t> screen(PNG_IMAGE_SIZE(in));
    if (png_image_finish_read(&in, nullptr, screen.data(), 0, nullptr) == 0)
        return Fail(1, std::string("cannot read ") + argv[1] + ": " + in.message);

    // Shown at 4:3, a row is `aspect` columns tall. The square is as tall as
    // the picture where the picture is wider than it is tall (always, at 4:3);
    // the maskable one as wide, running past its top and bottom rows.
    const double aspect = (width * 3.0 / 4.0) / height;
    std::vector<Span> across, down;
    if (maskable) {
        const double rows = width / aspect;
        across = Cells(static_cast<int>(size), 0, width);
        down = Cells(static_cast<int>(size), (height - rows) / 2, rows);
    } else {
        const double side = height * aspect;  // in columns
        const int columns = static_cast<int>(std::lround(side));
        const int left = (width - columns) / 2;
        across = Cells(static_cast<int>(size), left, columns);
        down = Cells(static_cast<int>(size), 0, height);
    }

    std::vector<double> light(screen.size());
    for (size_t i = 0; i < screen.size(); ++i) light[i] = Linear(screen[i]);

    std::vector<uint8_t> icon(static_cast<size_t>(size) * size * 3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (int j = 0; j < down[y].Count; ++j)
                    for (int i = 0; i < across[x].Count; ++i) {
                        const int row = std::min(std::max(down[y].First + j, 0), height - 1);
                        const size_t at = (static_cast<size_t>(row) * width + across[x].First + i) * 3 + c;
                        sum += light[at] * down[y].Weights[j] * across[x].Weights[i];
                    }
                icon[(static_cast<size_t>(y) * size + x) * 3 + c] = Encoded(sum);
            }

    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = static_cast<png_uint_32>(size);
    out.height = static_cast<png_uint_32>(size);
    out.format = PNG_FORMAT_RGB;
    if (png_image_write_to_file(&out, argv[3], 0, icon.data(), 0, nullptr) == 0)
        return Fail(3, std::string("cannot write ") + argv[3] + ": " + out.message);
    return 0;
}
