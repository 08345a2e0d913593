#include "VideoPattern.h"

#include <algorithm>
#include <cctype>

namespace tavrel {

namespace {
// A 3 × 5 pixel font: each glyph is five rows of three bits, the high bit on the left.
struct Glyph {
    char c;
    uint8_t rows[5];
};
constexpr Glyph kPatternGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}},
    {'C', {7, 4, 4, 4, 7}}, {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}},
    {'G', {7, 4, 5, 5, 7}}, {'H', {5, 5, 7, 5, 5}}, {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 7}},
    {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}}, {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}},
    {'O', {7, 5, 5, 5, 7}}, {'P', {7, 5, 7, 4, 4}}, {'Q', {7, 5, 5, 7, 1}}, {'R', {7, 5, 6, 5, 5}},
    {'S', {7, 4, 7, 1, 7}}, {'T', {7, 2, 2, 2, 2}}, {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}},
    {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}}, {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}},
    {'-', {0, 0, 7, 0, 0}}, {'_', {0, 0, 0, 0, 7}}, {'.', {0, 0, 0, 0, 2}}, {'#', {5, 7, 5, 7, 5}},
};

const uint8_t *patternGlyph(char c) {
    const char upper = char(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph &g : kPatternGlyphs)
        if (g.c == upper)
            return g.rows;
    return nullptr; // drawn as a blank
}

void patternFill(std::vector<uint8_t> &px, int width, int height, int x0, int y0, int w, int h, uint32_t rgb) {
    const int x1 = std::min(width, x0 + w), y1 = std::min(height, y0 + h);
    for (int y = std::max(0, y0); y < y1; ++y) {
        for (int x = std::max(0, x0); x < x1; ++x) {
            uint8_t *p = &px[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(rgb >> 16);
            p[1] = uint8_t(rgb >> 8);
            p[2] = uint8_t(rgb);
            p[3] = 255;
        }
    }
}

// Writes the text with glyphs of `scale` pixels per font pixel; returns the width used.
int patternText(std::vector<uint8_t> &px, int width, int height, int x, int y, int scale, const std::string &text,
                uint32_t rgb) {
    int cx = x;
    for (char c : text) {
        if (const uint8_t *rows = patternGlyph(c)) {
            for (int r = 0; r < 5; ++r)
                for (int b = 0; b < 3; ++b)
                    if (rows[r] & (4 >> b))
                        patternFill(px, width, height, cx + b * scale, y + r * scale, scale, scale, rgb);
        }
        cx += 4 * scale;
    }
    return cx - x;
}
} // namespace

uint32_t VideoPattern::barColour(int index) {
    static constexpr uint32_t bars[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
    return bars[std::clamp(index, 0, 7)];
}

std::vector<uint8_t> VideoPattern::render(uint64_t frame, int width, int height) const {
    if (width < 1 || height < 1)
        return {};
    std::vector<uint8_t> px(size_t(width) * height * 4);
    for (int i = 0; i < 8; ++i) {
        const int x0 = i * width / 8, x1 = (i + 1) * width / 8;
        patternFill(px, width, height, x0, 0, x1 - x0, height, barColour(i));
    }
    // The name on a black band at the top, the counter on a band that walks along the bottom.
    const int scale = std::max(1, std::min(width, height) / 40);
    const int band = 7 * scale;
    patternFill(px, width, height, 0, 0, width, band, 0x000000);
    patternText(px, width, height, scale, scale, scale, m_name, 0xFFFFFF);
    const std::string counter = std::to_string(frame);
    const int counterWidth = int(counter.size()) * 4 * scale + scale;
    const int travel = std::max(1, width - counterWidth);
    const int cx = int(frame * uint64_t(scale) % uint64_t(travel));
    patternFill(px, width, height, cx, height - band, counterWidth, band, 0x000000);
    patternText(px, width, height, cx + scale, height - band + scale, scale, counter, 0xFFFFFF);
    return px;
}

} // namespace tavrel
