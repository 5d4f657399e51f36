#include "ppm_cases.h"

const char kNotFound[] = "\nErro:Arquivo nao encontrado\n";
const char kNoMagic[] = "\nErro: ReadPpmImage2RGBA - (P6 nao encontrado)\n";
const char kReadLineFailed[] = "\nError: ReadLine - reading line\n";
const char kHeaderCorrupt[] = "\nErro:ReadPpm2RGBA - header corrompido\n";
const char kCannotAllocate[] = "\nErro: ReadPpm2RGBA - Imagem nao pode ser alocada\n";
const char kTruncated[] = "\nErro: ReadPpm2RGBA - Arquivo ppm truncado\n";

std::string RgbBytes(int width, int height, unsigned seed) {
    std::string bytes((size_t)width * height * 3, '\0');
    unsigned state = seed * 2654435761u + 1;
    for (char &b : bytes) {
        state = state * 1103515245u + 12345u;
        b = (char)(state >> 16);
    }
    return bytes;
}

std::vector<unsigned char> BottomUpRgba(const std::string &rgb, int width, int height) {
    std::vector<unsigned char> rgba((size_t)width * height * 4);
    for (int i = 0; i < height; i++)
        for (int j = 0; j < width; j++) {
            const char *from = &rgb[((size_t)i * width + j) * 3];
            unsigned char *to = &rgba[((size_t)(height - 1 - i) * width + j) * 4];
            to[0] = (unsigned char)from[0];
            to[1] = (unsigned char)from[1];
            to[2] = (unsigned char)from[2];
            to[3] = 255;
        }
    return rgba;
}

// A file that reads as a width x height image; `after` follows the pixels.
static PpmCase Reads(const std::string &name, const std::string &header, int width, int height,
                     const std::string &after = "") {
    std::string rgb = RgbBytes(width, height, (unsigned)name.size());
    return {name, header + rgb + after, "", true, width, height, BottomUpRgba(rgb, width, height)};
}

static PpmCase Fails(const std::string &name, const std::string &file, const std::string &output) {
    return {name, file, output, false, 0, 0, {}};
}

static std::string Repeat(const std::string &s, int n) {
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

std::vector<PpmCase> PpmReaderCases() {
    std::vector<PpmCase> cases;

    // Header layouts that all describe the same kind of image.
    cases.push_back(Reads("four_line_header_512x1024", "P6\n# made by hand\n512 1024\n255\n", 512, 1024));
    cases.push_back(Reads("values_on_one_line", "P6\n3 2 255\n", 3, 2));
    cases.push_back(Reads("values_on_two_lines", "P6\n3\n2 255\n", 3, 2));
    cases.push_back(Reads("values_on_three_lines", "P6\n3\n2\n255\n", 3, 2));
    cases.push_back(Reads("comments_and_blank_lines_between", "P6\n#a\n\n3\n# b c\n \t \n2\n#d\n255\n", 3, 2));
    cases.push_back(Reads("tabs_and_runs_of_blanks", "P6\n\t3 \t  2\n\n  255\t\n", 3, 2));
    cases.push_back(Reads("cr_lf_after_values", "P6\n3 2\r\n255\r\n", 3, 2));
    cases.push_back(Reads("hash_not_first_is_ordinary", "P6\n3 2 #255\n", 3, 2));
    cases.push_back(Reads("digits_then_letters", "P6\n3px 2.9\n255\n", 3, 2));
    cases.push_back(Reads("plus_sign_and_leading_zeros", "P6\n+003 02\n255\n", 3, 2));
    cases.push_back(Reads("max_value_65535_still_one_byte", "P6\n3 2\n65535\n", 3, 2, "trailing bytes"));
    cases.push_back(Reads("bytes_after_pixels_ignored", "P6\n3 2\n255\n", 3, 2, "\n\n\x01\x02"));
    cases.push_back(Reads("max_value_ends_a_79_char_piece", "P6\n3 2\n" + Repeat(" ", 76) + "255", 3, 2));
    // Only the first 79 characters of a long comment are a comment; what
    // follows is a line of its own, whose words here are the header values.
    cases.push_back(Reads("comment_longer_than_79", "P6\n#" + Repeat("x", 78) + " 3 2 255\n", 3, 2));
    cases.push_back(Reads("comment_of_79_with_newline", "P6\n#" + Repeat("x", 77) + "\n3 2 255\n", 3, 2));

    // The row order, spelled out: p00 p01 / p10 p11 in the file.
    cases.push_back({"two_by_two_row_order",
                     std::string("P6\n2 2\n255\n") + "\x01\x02\x03" "\x04\x05\x06" "\x07\x08\x09" "\x0a\x0b\x0c",
                     "", true, 2, 2,
                     {7, 8, 9, 255, 10, 11, 12, 255, 1, 2, 3, 255, 4, 5, 6, 255}});

    // Images with no pixel data read no pixel data.
    cases.push_back({"width_zero", "P6\n0 2\n255\n", "", true, 0, 2, {}});
    cases.push_back({"height_zero", "P6\n3 0\n255\n", "", true, 3, 0, {}});
    cases.push_back({"width_of_letters", "P6\nabc 2\n255\n\x01\x02\x03", "", true, 0, 2, {}});
    cases.push_back({"space_before_hash_is_no_comment", "P6\n #5 2\n255\n", "", true, 0, 2, {}});

    // The magic line.
    cases.push_back(Fails("magic_cr_lf", "P6\r\n3 2\n255\n" + RgbBytes(3, 2, 1), kNoMagic));
    cases.push_back(Fails("magic_with_values", "P6 3 2 255\n" + RgbBytes(3, 2, 1), kNoMagic));
    cases.push_back(Fails("ascii_magic", "P3\n1 1\n255\n0 0 0\n", kNoMagic));
    cases.push_back(Fails("two_bytes", "P6", kNoMagic));
    cases.push_back(Fails("empty_file", "", kNoMagic));

    // Missing header values: one ReadLine message per missing value.
    cases.push_back(Fails("only_magic", "P6\n",
                          std::string(kReadLineFailed) + kReadLineFailed + kReadLineFailed + kHeaderCorrupt));
    cases.push_back(Fails("no_max_value", "P6\n3 2\n", std::string(kReadLineFailed) + kHeaderCorrupt));
    cases.push_back(Fails("comments_only", "P6\n# 3 2 255\n#\n",
                          std::string(kReadLineFailed) + kReadLineFailed + kReadLineFailed + kHeaderCorrupt));

    // Sizes that cannot be held; a negative size is refused the same way.
    cases.push_back(Fails("negative_width", "P6\n-3 2\n255\n" + RgbBytes(3, 2, 1), kCannotAllocate));
    cases.push_back(Fails("negative_height", "P6\n3 -2\n255\n", kCannotAllocate));
    cases.push_back(Fails("largest_int_sides", "P6\n2147483647 2147483647\n255\n", kCannotAllocate));
    cases.push_back(Fails("sides_beyond_int", "P6\n99999999999999999999 99999999999999999999\n255\n",
                          kCannotAllocate));

    // Pixel data that ends early.
    cases.push_back(Fails("one_byte_short", "P6\n3 2\n255\n" + RgbBytes(3, 2, 1).substr(0, 17), kTruncated));
    cases.push_back(Fails("no_pixel_data", "P6\n3 2\n255\n", kTruncated));
    // The reader takes the data in large reads; here one ends inside a row
    // (3 x 30000 pixels), and in the second file the data stops after it.
    cases.push_back(Reads("read_ends_inside_a_row", "P6\n3 30000\n255\n", 3, 30000));
    cases.push_back(Fails("short_after_first_read", "P6\n3 30000\n255\n" + RgbBytes(3, 25000, 1),
                          kTruncated));
    cases.push_back(Fails("last_row_missing", "P6\n3 2\n255\n" + RgbBytes(3, 1, 1), kTruncated));
    return cases;
}

std::vector<std::vector<PpmCase>> PpmReaderSequences() {
    std::vector<std::vector<PpmCase>> sequences;
    PpmCase plain = Reads("plain", "P6\n# x\n4 3\n255\n", 4, 3);
    sequences.push_back({plain, plain});
    // Tokens left after the maximum value must not become the next width.
    sequences.push_back({Reads("extra_tokens_after_max", "P6\n2 2\n255 7 9\n", 2, 2), plain});
    sequences.push_back({Fails("header_stops_mid_line", "P6\n5 6\n255 1 2\n\x01", kTruncated), plain});
    return sequences;
}
