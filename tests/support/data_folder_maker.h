// A generated data folder: `count` data files "Map00000.dat" .. with a datalog
// for one in seven (half of them in another case), and among every fifty a
// data file with a case twin whose datalog is of the twin's exact spelling,
// and one whose twin and datalog are each of another spelling (no pair).
#pragma once
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

namespace folder_maker {

// Writes the files into `folder` (it exists) and returns what pairs with what:
// every data file's name and its datalog's, "" when it has none.
inline std::map<std::string, std::string> make_data_folder(const std::string& folder, int count) {
    std::map<std::string, std::string> pairs;
    const auto put = [&](const std::string& name) { std::ofstream(folder + "/" + name) << "x"; };
    char base[32], upper[32], lower[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(base, sizeof base, "Map%05d", i);
        std::snprintf(upper, sizeof upper, "MAP%05d", i);
        std::snprintf(lower, sizeof lower, "map%05d", i);
        const std::string dat = std::string(base) + ".dat";
        put(dat);
        pairs[dat] = "";
        if (i % 50 == 2) {  // twins: the datalog belongs to the one of its exact spelling
            put(std::string(lower) + ".dat");
            put(std::string(lower) + ".txt");
            pairs[std::string(lower) + ".dat"] = std::string(lower) + ".txt";
        } else if (i % 50 == 3) {  // twins and a datalog of a third spelling: no pair
            put(std::string(lower) + ".dat");
            put(std::string(upper) + ".txt");
            pairs[std::string(lower) + ".dat"] = "";
        } else if (i % 14 == 0) {
            put(std::string(base) + ".txt");
            pairs[dat] = std::string(base) + ".txt";
        } else if (i % 14 == 7) {
            put(std::string(upper) + ".TXT");
            pairs[dat] = std::string(upper) + ".TXT";
        }
    }
    return pairs;
}

}  // namespace folder_maker
