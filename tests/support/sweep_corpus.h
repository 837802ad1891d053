// The sweep's corpus of generated data files, made from the sample and the
// page fixtures: every record of each set to zero, to all ones and to random
// bytes, base fuel maps with falling or jagged rows, and jagged timing maps;
// the orders in which a sweep works through a file's findings; and the state
// a step of it changes. The tweak sweep tests and the settle benchmark share
// them.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "config/config_state.h"
#include "datafile/datafile_state.h"
#include "datafile/sample_file.h"
#include "mainloop/main_state.h"
#include "pages/findings.h"
#include "pages/pages_state.h"
#include "ui/ui_state.h"
#include "views/views_state.h"

namespace sweepcorpus {

struct CorpusFile {
    std::string name;
    DataFileBuilder file;
};

// The 376 files, made once per run (seeded, so the same on every run).
const std::vector<CorpusFile>& corpus();

enum class Order {
    Scan,         // T on each, first to last
    Reverse,      // T on each, last to first
    Random,       // T on each in a seeded random order
    UndoAThird,   // T on each, U on a seeded third of the Ready ones, T on each again
    TOrMByPage,   // pages in a seeded order, on each finding T or (one in three) M
    TUndoT,       // first to last: T on each, and on one that holds U and T again
};
inline constexpr Order kOrders[] = {Order::Scan, Order::Reverse, Order::Random, Order::UndoAThird,
                                    Order::TOrMByPage, Order::TUndoT};
std::string order_name(Order o);

// T or U on finding i as the page routine takes it: the cursor on it, its
// page current, tweaking allowed.
void press_on_finding(int i, char key);

// Works through the scanned findings in `order` (seeded by `seed`): M masks
// a finding at once, `press(i, key)` gives T or U on finding i and returns
// whether to go on.
void work(Order order, unsigned seed, const std::function<bool(int, char)>& press);

// Everything a T, U or M reads or writes, as it stands when this is made;
// put() makes it so again.
struct SweepState {
    DataFileState data = g_datafile;
    PagesState pages = g_pages;
    ConfigState config = g_config;
    FindingsState findings = g_findings;
    MainState main = g_main;
    UiState ui = g_ui;
    ViewsState views = g_views;
    void put() const;
};

}  // namespace sweepcorpus
