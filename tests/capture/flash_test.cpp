// The flash measure on small made-up frame sequences whose answers are known,
// and the frames it reads from outside (videos made by Debian's ffmpeg, PNGs)
// as it sees them.
#include <png.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flash/flash_meter.h"
#include "flash/flash_source.h"

namespace fs = std::filesystem;

namespace {

constexpr double BeamRate = 70.086;  // frames a second
// A small picture: its 10-degree field is 32 x 40 pixels (a third each way),
// a quarter of which is 320.
constexpr int Width = 96, Height = 120;

constexpr uint32_t Black = 0x000000, White = 0xFFFFFF, Red = 0xFF0000;
// As bright as saturated red (relative luminance 0.2126 against 0.2122), but
// no colour at all.
constexpr uint32_t Grey = 0x7F7F7F;

struct Block {
    int X, Y, W, H;
    bool Holds(int x, int y) const { return x >= X && x < X + W && y >= Y && y < Y + H; }
};
const std::vector<Block> WholePicture = {{0, 0, Width, Height}};

struct Case {
    std::string What;
    double Hertz;  // a square wave: the first colour for half a period, then the other
    uint32_t First, Second;
    std::vector<Block> Flickering;   // the rest stays black
    int General, Red, SaturatedRed;  // red: WCAG 2.2's u'v' rule; saturated red: ITU-R BT.1702's
    int FlashingPixels;              // those flashing more than 3 times in some second
};

Flash::FlashFigures Measure(const Case& c, double seconds) {
    Flash::FlashMeter meter(Width, Height, BeamRate);
    std::vector<uint32_t> frame(Width * Height);
    const int frames = static_cast<int>(seconds * BeamRate);
    for (int k = 0; k < frames; ++k) {
        const bool first = static_cast<long>(std::floor(2 * c.Hertz * k / BeamRate)) % 2 == 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                bool flickers = false;
                for (const Block& b : c.Flickering) flickers = flickers || b.Holds(x, y);
                frame[y * Width + x] = !flickers ? Black : first ? c.First : c.Second;
            }
        meter.Add(frame.data());
    }
    return meter.Figures();
}

TEST(FlashMeter, TheFieldIsAThirdOfThePictureEachWayAndTheWindowOneSecondOfFrames) {
    Flash::FlashMeter meter(320, 400, BeamRate);
    EXPECT_EQ(meter.FieldWidth(), 107);   // 341 of 1024
    EXPECT_EQ(meter.FieldHeight(), 133);  // 256 of 768
    const std::vector<uint32_t> black(320 * 400, Black);
    for (int k = 0; k < 100; ++k) meter.Add(black.data());
    EXPECT_EQ(meter.WindowFrames(), 71);  // 70 frame times are 0.9988 s
}

TEST(FlashMeter, CountsFlashesInTheWorstSecondWhereTheyCoverEnoughOfAField) {
    const int all = Width * Height;
    const Case cases[] = {
        {"uniform 1 Hz", 1, Black, White, WholePicture, 1, 0, 0, 0},
        {"uniform 3 Hz: at the limit", 3, Black, White, WholePicture, 3, 0, 0, 0},
        {"uniform 4 Hz: over it", 4, White, Black, WholePicture, 4, 0, 0, all},
        {"uniform 25 Hz", 25, Black, White, WholePicture, 25, 0, 0, all},
        {"10 Hz on a quarter of a field", 10, Black, White, {{40, 50, 16, 20}}, 10, 0, 0, 320},
        {"10 Hz on a pixel row less", 10, Black, White, {{40, 50, 16, 19}}, 0, 0, 0, 304},
        {"10 Hz on two eighths far apart", 10, Black, White, {{0, 0, 16, 10}, {80, 110, 16, 10}}, 0, 0, 0, 320},
        {"10 Hz on two eighths within one field", 10, Black, White, {{0, 0, 16, 10}, {16, 30, 16, 10}}, 10, 0, 0, 320},
        {"10 Hz between white and a light grey (the darker not below 0.80)", 10, White, 0xEBEBEB, WholePicture, 0, 0, 0,
         0},
        {"10 Hz between a dark and a darker grey (a change under 0.1)", 10, 0x404040, 0x303030, WholePicture, 0, 0, 0,
         0},
        {"10 Hz between red and an equally bright grey: red, not general", 10, Red, Grey, WholePicture, 0, 10, 10, all},
        {"10 Hz between blue and an equally bright green: a change of colour, but not red", 10, 0x0000FF, 0x005900,
         WholePicture, 0, 0, 0, 0},
        {"10 Hz between black and white: general, not red", 10, Black, White, WholePicture, 10, 0, 0, all},
        {"10 Hz between red and white: both", 10, Red, White, WholePicture, 10, 10, 10, all},
        // A red/black square over a third of the picture: a transition every
        // 8.76 frames, so 8 of them in some run of 71 frames, and 7 in others.
        {"4 Hz red and black over a third of the picture", 4, Red, Black, {{17, 29, 62, 62}}, 4, 4, 4, 62 * 62},
        {"3 Hz red and black over a third of the picture: at the limit", 3, Red, Black, {{17, 29, 62, 62}}, 3, 3, 3, 0},
        // Where the two red rules part.
        {"10 Hz just across the saturation line (a raw swing of 7, 0 on one side): saturated red only", 10, 0xFF6161,
         0xFF6464, WholePicture, 0, 0, 10, all},
        {"10 Hz between two saturated reds a swing of 41 apart: saturated red only", 10, Red, 0xF00000, WholePicture, 0,
         0, 10, all},
        {"10 Hz between two saturated reds a swing of 14 apart: neither", 10, Red, 0xFA0000, WholePicture, 0, 0, 0, 0},
        {"10 Hz between a dim red (a swing of 16) and black: the u'v' rule only", 10, 0x400000, Black, WholePicture, 0,
         10, 0, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const Flash::FlashFigures figures = Measure(c, 3);
        EXPECT_EQ(figures.Frames, 210u);
        EXPECT_EQ(figures.GeneralFlashes, c.General);
        EXPECT_EQ(figures.RedFlashes, c.Red);
        EXPECT_EQ(figures.SaturatedRedFlashes, c.SaturatedRed);
        EXPECT_DOUBLE_EQ(figures.FlashingShare, static_cast<double>(c.FlashingPixels) / all);
    }
}

TEST(FlashMeter, ASlowChangeIsOneTransitionAndAStillPictureNone) {
    // Black to white over two seconds, and back over two: one flash in all,
    // never more than one transition in a second.
    Flash::FlashMeter meter(Width, Height, BeamRate);
    std::vector<uint32_t> frame(Width * Height);
    const int frames = static_cast<int>(4 * BeamRate);
    for (int k = 0; k < frames; ++k) {
        const double t = k / BeamRate;
        const int level = static_cast<int>(std::lround(255 * (t < 2 ? t / 2 : (4 - t) / 2)));
        for (uint32_t& p : frame) p = static_cast<uint32_t>(level * 0x010101);
        meter.Add(frame.data());
    }
    EXPECT_EQ(meter.Figures().GeneralFlashes, 0);

    Flash::FlashMeter still(Width, Height, BeamRate);
    for (uint32_t& p : frame) p = Red;
    for (int k = 0; k < 100; ++k) still.Add(frame.data());
    EXPECT_EQ(still.Figures().GeneralFlashes, 0);
    EXPECT_EQ(still.Figures().RedFlashes, 0);
    EXPECT_EQ(still.Figures().SaturatedRedFlashes, 0);
    EXPECT_EQ(still.Figures().FlashingShare, 0);
}

// Frames that come at uneven times, as a recording keeps only the frames
// that change: each counts at its own instant, and a window is the frames
// within one second of each other, however many or few.
TEST(FlashMeter, EachFrameCountsAtTheInstantItIsShown) {
    struct Shown {
        double Seconds;
        uint32_t Colour;
    };
    struct Case {
        std::string What;
        std::vector<Shown> Frames;
        int General;
    };
    // Black and white by turns, from and every seconds apart, then black.
    const auto turns = [](double from, double every, int changes) {
        std::vector<Shown> frames = {{0, Black}};
        for (int k = 1; k <= changes; ++k) frames.push_back({from + (k - 1) * every, k % 2 != 0 ? White : Black});
        return frames;
    };
    std::vector<Shown> heldAfterwards = turns(10, 1 / 60.0, 60);
    heldAfterwards.push_back({11, Black});
    heldAfterwards.push_back({12, Black});
    const Case cases[] = {
        {"ten seconds of black, a second at 60 changes, held black after", heldAfterwards, 30},
        {"8 changes within 0.7 s", turns(0.1, 0.1, 8), 4},
        {"the 8th change a second after the 1st: another second", turns(0.1, 1 / 7.0, 8), 3},
        {"a frame every 2 s, black and white by turns (0.5 a second)", turns(2, 2, 10), 0},
    };
    std::vector<uint32_t> frame(Width * Height);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Flash::FlashMeter meter(Width, Height);
        for (const Shown& shown : c.Frames) {
            std::fill(frame.begin(), frame.end(), shown.Colour);
            EXPECT_TRUE(meter.Add(frame.data(), shown.Seconds));
        }
        EXPECT_EQ(meter.Figures().GeneralFlashes, c.General);
        EXPECT_EQ(meter.Figures().Frames, c.Frames.size());
    }
    // More frames in one second than any screen shows are refused, not held.
    Flash::FlashMeter crowded(Width, Height);
    for (int k = 0; k < Flash::FlashMeter::MostWindowFrames; ++k) ASSERT_TRUE(crowded.Add(frame.data(), k * 1e-6));
    EXPECT_FALSE(crowded.Add(frame.data(), 0.5));
    EXPECT_TRUE(crowded.Add(frame.data(), 1.0));
}

class Source : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "source-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
    }
    void TearDown() override { fs::remove_all(Dir); }

    // A PNG of width x height pixels, pixel(x, y) each (0xRRGGBB).
    void WritePng(const fs::path& path, int width, int height, const std::function<uint32_t(int, int)>& pixel) {
        std::vector<uint8_t> rgb;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (const int shift : {16, 8, 0}) rgb.push_back(static_cast<uint8_t>(pixel(x, y) >> shift));
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(width);
        image.height = static_cast<png_uint_32>(height);
        image.format = PNG_FORMAT_RGB;
        ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr), 0) << image.message;
    }

    // The first frame of a source, as the flash tool takes it: 320 x 400.
    std::vector<uint32_t> FirstFrame(bool folder, const fs::path& path) {
        Flash::FrameSource source;
        source.ScaleTo(320, 400);
        std::string error;
        std::vector<uint32_t> frame;
        double seconds = -1;
        EXPECT_TRUE(folder ? source.OpenFrames(path, 10, error) : source.OpenVideo(path.string(), error)) << error;
        EXPECT_TRUE(source.Next(frame, seconds, error)) << error;
        EXPECT_EQ(seconds, 0);
        return frame;
    }

    fs::path Dir;
};

// Each pixel of the frame is the mean, in linear light, of the picture it
// covers: a thin line counts for its share wherever it falls.
TEST_F(Source, AFrameIsTheMeanInLinearLightOfThePictureUnderEachPixel) {
    struct Case {
        std::string What;
        int Width, Height;
        std::function<uint32_t(int, int)> Pixel;
        uint32_t Expected;  // every pixel of the frame
    };
    // A quarter of the light of white: 0.5371 in sRGB, 137 of 255.
    constexpr uint32_t QuarterWhite = 0x898989;
    const Case cases[] = {
        {"white lines one pixel wide, every fourth column", 1280, 960,
         [](int x, int) { return x % 4 == 1 ? White : Black; }, QuarterWhite},
        {"white lines one pixel high, every fourth row", 320, 1600,
         [](int, int y) { return y % 4 == 3 ? White : Black; }, QuarterWhite},
        {"one colour, scaled down and up", 1000, 250, [](int, int) { return 0x336699u; }, 0x336699},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        fs::create_directory(Dir / "f");
        WritePng(Dir / "f" / "frame-00001.png", c.Width, c.Height, c.Pixel);
        const std::vector<uint32_t> frame = FirstFrame(true, Dir / "f");
        ASSERT_EQ(frame.size(), 320u * 400);
        size_t off = 0;
        for (const uint32_t pixel : frame) off += (pixel & 0xFFFFFF) != c.Expected;
        EXPECT_EQ(off, 0u) << std::hex << "the first: " << frame[0];
        fs::remove_all(Dir / "f");
    }
}

// The colours of a stream are read by the matrix it is tagged with, or, if
// it has none, by the convention for its size: BT.601 below 720 lines, BT.709
// from 720 up, as players read them.
TEST_F(Source, AVideoIsReadByItsTagsOrElseByTheConventionForItsSize) {
    if (access("/usr/bin/ffmpeg", X_OK) != 0) GTEST_SKIP() << "no ffmpeg here (Debian's) to make the videos";
    struct Case {
        std::string Size, Matrix;  // the picture's, and the matrix its colours were made by
        std::string Tag;           // the stream's colour tag, or none
        std::string File;
    };
    const Case cases[] = {
        {"640x480", "bt601", "", "v.y4m"},
        {"1280x720", "bt709", "", "v.y4m"},
        {"1280x720", "bt601", "smpte170m", "v.mkv"},
        {"640x480", "bt709", "bt709", "v.mkv"},
    };
    constexpr uint32_t Colour = 0xD02030;  // a red far from grey, where the matrices part most
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Size + " made by " + c.Matrix + ", tagged " + (c.Tag.empty() ? "not at all" : c.Tag));
        const fs::path file = Dir / c.File;
        const std::string tag = c.Tag.empty() ? "" : ",setparams=colorspace=" + c.Tag;
        const std::string make = "/usr/bin/ffmpeg -v error -y -f lavfi -i color=c=0x" + std::string("D02030") +
                                 ":s=" + c.Size + ":d=0.1:r=10 -vf scale=out_color_matrix=" + c.Matrix +
                                 ":out_range=tv,format=yuv420p" + tag +
                                 (c.File.ends_with(".mkv") ? " -c:v ffv1 " : " ") + file.string();
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
        const std::vector<uint32_t> frame = FirstFrame(false, file);
        ASSERT_EQ(frame.size(), 320u * 400);
        const uint32_t middle = frame[200 * 320 + 160];
        for (const int shift : {16, 8, 0}) {
            const int got = static_cast<int>(middle >> shift & 255), wanted = static_cast<int>(Colour >> shift & 255);
            EXPECT_NEAR(got, wanted, 6) << std::hex << middle;  // BT.601 for BT.709, or back: 19 off in red
        }
        fs::remove(file);
    }
}

}  // namespace
