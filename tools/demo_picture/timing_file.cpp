#include "tools/demo_picture/timing_file.h"

#include <fstream>
#include <sstream>

bool ReadFrameHalves(const std::string &path, std::vector<int> *halves, std::string *error)
{
    std::ifstream in(path);
    if (!in) {
        *error = path + ": cannot open";
        return false;
    }
    halves->clear();
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        int frame = -1, half = -1;
        fields >> frame >> half;
        if (!fields || frame != (int)halves->size() || (half != 0 && half != 1)) {
            *error = path + ":" + std::to_string(number) + ": expected frame " +
                     std::to_string(halves->size()) + " and its half (0 or 1)";
            return false;
        }
        halves->push_back(half);
    }
    return true;
}
