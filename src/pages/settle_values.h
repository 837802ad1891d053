// The values a T or U may change, numbered one by one so that a U can take
// back exactly what its T did: every value of the data file's state, the
// pages' requests and entered readings, the car setup and the session
// switches (each map cell, table element, flag and text has its own number).
// A T records which of them its settling changed, from what to what; its U
// puts back those that nobody has changed since.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/config_state.h"
#include "datafile/datafile_state.h"
#include "pages/findings.h"
#include "pages/pages_state.h"

// Everything a change or an export may touch: the data, the pages' state, and
// the car configuration and session switches the pages and the writer set.
struct World {
    DataFileState data;
    PagesState pages;
    CarConfig car;
    SessionToggles toggles;
};
World take_world();
void put_world(const World& w);

// One value: a number as its bits, or a text.
struct Value {
    uint64_t bits = 0;
    std::string text;
    bool operator==(const Value&) const = default;
};

// A value that changed, by its number.
struct ValueChange {
    int id = 0;
    Value before, after;
};

// The values the working state holds otherwise than `before`, in number order.
std::vector<ValueChange> changes_since(const World& before);

// Look after look: `changes`, the values changed since `before` as an earlier
// look found them (changes_since), becomes what changes_since(before) gives
// now, and the numbers of the values whose change differs between the two
// looks are returned in number order (changed in one and not the other, or
// to another value): what happened in between. Only those are made again.
std::vector<int> update_changes(const World& before, std::vector<ValueChange>& changes);

// The working state's value of number `id`.
Value value_at(int id);

// Whether every value of `ids` (in number order) that `changes` changed
// still holds what it was changed to.
bool unchanged_since(const std::vector<ValueChange>& changes, const std::vector<int>& ids);
// The values of `ids` that `changes` changed go back as they were.
void put_back(const std::vector<ValueChange>& changes, const std::vector<int>& ids);

// Adds the numbers `ids` (in number order) to the sorted list `into`.
void add_values(std::vector<int>& into, const std::vector<int>& ids);
// Whether two sorted lists of numbers share one.
bool share_values(const std::vector<int>& a, const std::vector<int>& b);

// What a T's finding and the findings it took anew looked like around it:
// proposal, tweak kind and the values their tweaks wrote.
struct FindingTweakState {
    float proposed_value = 0;
    int tweak_kind = 0;
    std::vector<int> values_written;
    bool operator==(const FindingTweakState&) const = default;
};
FindingTweakState tweak_state_of(const Finding& f);
void set_tweak_state(Finding& f, const FindingTweakState& s);

// What one T did, for its U: kept with its finding (Finding::tweak_record).
struct TweakRecord {
    int order = 0;  // the T's place among this scan's Ts: the latest has the highest
    std::vector<ValueChange> changes;  // every value its settling changed
    // The finding of the T itself, the "Ready" findings its settling took
    // anew and the findings it took in: how each looked before and after it,
    // and the values the T wrote for each (in number order).
    struct Touched {
        Finding key;  // page, item, second index and check name it
        FindingTweakState before, after;
        std::vector<int> written;
    };
    std::vector<Touched> touched;
};
