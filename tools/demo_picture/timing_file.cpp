/*
 * Reads a recording's timing text into one record per frame and rejects the file at the first line
 * that breaks its rules. Words splits a line, Column finds a field's place by the header's names,
 * and Integer converts it. The same index serves both names and fields, so the two lists must be
 * equally long before a field is read. Missing optional columns leave the record's defaults in
 * place.
 */
#include "tools/demo_picture/timing_file.h"

#include <fstream>
#include <sstream>
#include <utility>

namespace {

std::vector<std::string> Words(const std::string &line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

int Column(const std::vector<std::string> &names, const char *name)
{
    for (size_t i = 0; i < names.size(); i++)
        if (names[i] == name)
            return (int)i;
    return -1;
}

// The whole word must be a number: "12x" fails because stoll stops after two characters. Words
// without digits or beyond long long make stoll throw, which leaves *v as it was.
bool Integer(const std::string &s, long long *v)
{
    size_t used = 0;
    try {
        *v = std::stoll(s, &used);
    } catch (...) {
        return false;
    }
    return used == s.size();
}

}  // namespace

// "none" stands for CHECK_ABSENT and is for output; ReadTimingFile does not accept it in a check
// column.
const char *CheckName(FrameCheck c)
{
    switch (c) {
    case CHECK_PASS: return "pass";
    case CHECK_FAIL: return "fail";
    case CHECK_UNCHECKED: return "unchecked";
    case CHECK_EQUAL: return "equal";
    default: return "none";
    }
}

bool ReadTimingFile(const std::string &path, int max_frames, std::vector<FrameTiming> *frames,
                    std::string *error)
{
    std::ifstream in(path);
    if (!in) {
        *error = path + ": cannot open";
        return false;
    }
    // From here on a failure leaves the frames read so far in *frames, so callers must go by the
    // return value.
    frames->clear();
    std::vector<std::string> names = {"frame", "half", "sent_us", "stamp_us", "skipped"};
    bool header_seen = false;
    std::string line;
    // Blank lines and remarks count too, so that the number in an error message matches the file.
    for (int number = 1; std::getline(in, line); number++) {
        std::string where = path + ":" + std::to_string(number) + ": ";
        if (line.empty())
            continue;
        if (line[0] == '#') {
            // Only the first comment line is the header; later ones are remarks.
            if (!header_seen && frames->empty()) {
                names = Words(line.substr(1));
                header_seen = true;
                // Makes the lookups of frame and half below certain to find a column; the default
                // names contain both.
                if (Column(names, "frame") < 0 || Column(names, "half") < 0) {
                    *error = where + "the header names no frame or half column";
                    return false;
                }
            }
            continue;
        }
        // Tested before the line is read, so exactly max_frames frames are accepted and one more
        // fails.
        if ((int)frames->size() >= max_frames) {
            *error = where + "more than " + std::to_string(max_frames) + " frames";
            return false;
        }
        std::vector<std::string> f = Words(line);
        if (f.size() != names.size()) {
            *error = where + "has " + std::to_string(f.size()) + " fields, the header names " +
                     std::to_string(names.size());
            return false;
        }
        long long frame = -1, half = -1;
        // The frame number must equal the count read so far, which rules out gaps, repeats and
        // reordering and makes the index in *frames the frame number.
        if (!Integer(f[Column(names, "frame")], &frame) || frame != (long long)frames->size() ||
            !Integer(f[Column(names, "half")], &half) || (half != 0 && half != 1)) {
            *error = where + "expected frame " + std::to_string(frames->size()) +
                     " and its half (0 or 1)";
            return false;
        }
        FrameTiming t;
        t.half = (int)half;
        int sent = Column(names, "sent_us"), stamp = Column(names, "stamp_us");
        // A word that is no number makes the frame untimed, not the file bad. sent_us may be set
        // even so, hence times count only when timed is true.
        t.timed = sent >= 0 && stamp >= 0 && Integer(f[sent], &t.sent_us) &&
                  Integer(f[stamp], &t.stamp_us);
        // Times are of one capture, which the program ends after 120 s; one
        // beyond an hour is a broken file, and would make the time axis span
        // years (or overflow on the way).
        const std::pair<const char *, long long> times[] = {{"sent_us", t.sent_us},
                                                            {"stamp_us", t.stamp_us}};
        for (const auto &[name, us] : times)
            if (t.timed && (us > TIMING_MAX_US || us < -TIMING_MAX_US)) {
                *error = where + name + " " + std::to_string(us) +
                         " is more than an hour from the capture's start: not a time of a recording";
                return false;
            }
        // These counts are optional: an unreadable or out-of-range value keeps -1, as if the
        // column were missing. The upper bound also keeps the cast to int exact.
        for (const auto &[name, into] : {std::pair<const char *, int *>{"skipped", &t.skipped},
                                         std::pair<const char *, int *>{"lost", &t.lost}}) {
            long long v;
            int column = Column(names, name);
            if (column >= 0 && Integer(f[column], &v) && v >= 0 && v <= 1000000)
                *into = (int)v;
        }
        int check = Column(names, "check");
        // Unlike the counts above, an unknown word here fails the file; without the column the
        // frame stays CHECK_ABSENT.
        if (check >= 0) {
            const std::string &c = f[check];
            if (c == "pass")
                t.check = CHECK_PASS;
            else if (c == "fail")
                t.check = CHECK_FAIL;
            else if (c == "unchecked")
                t.check = CHECK_UNCHECKED;
            else if (c == "equal")
                t.check = CHECK_EQUAL;
            else {
                *error = where + "check is \"" + c + "\", not pass, fail, unchecked or equal";
                return false;
            }
        }
        frames->push_back(t);
    }
    // A file without any frame lines also succeeds, with *frames empty.
    return true;
}
