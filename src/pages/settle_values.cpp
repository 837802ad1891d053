#include "pages/settle_values.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <tuple>
#include <type_traits>

namespace {

template <class T>
struct IsArray : std::false_type {};
template <class T, size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};

// Most texts of the image are empty.
bool same_text(const std::string& a, const std::string& b) { return a.size() == b.size() && (a.empty() || a == b); }

// How many numbers and texts a member holds.
template <class T>
constexpr int leaf_count() {
    if constexpr (IsArray<T>::value) return int(std::tuple_size_v<T>) * leaf_count<typename T::value_type>();
    else if constexpr (std::is_same_v<T, MapGrid>) return leaf_count<decltype(MapGrid::cell)>();
    else return 1;
}

// A member of numbers only (an array or a map): the same to the byte is the
// same in every number, as the walk compares them (by their bits).
template <class T>
constexpr bool numbers_only = (IsArray<T>::value || std::is_same_v<T, MapGrid>) && std::is_trivially_copyable_v<T>;

// An array of texts.
template <class T>
constexpr bool texts_only = false;
template <size_t N>
constexpr bool texts_only<std::array<std::string, N>> = true;

// Calls leaf(id, a, b...) for every number and text of the members it is
// given, side by side, numbered from 0 in the order of the walk: arrays and
// maps element by element. With `skip_same`, a member of numbers that is the
// same to the byte in both states given is passed over (a walk for changes).
template <class Leaf>
struct Leaves {
    Leaf& leaf;
    bool skip_same = false;
    int id = 0;
    template <class T, class... R>
    void operator()(T& a, R&... r) {
        using U = std::remove_const_t<T>;
        if constexpr (sizeof...(R) == 1 && numbers_only<U>) {
            if (skip_same && ((std::memcmp(&a, &r, sizeof(U)) == 0) && ...)) {
                id += leaf_count<U>();
                return;
            }
        }
        if constexpr (sizeof...(R) == 1 && texts_only<U>) {
            if (skip_same) {
                for (size_t i = 0; i < a.size(); ++i)
                    if (same_text(a[i], r[i]...)) ++id;
                    else leaf(id++, a[i], r[i]...);
                return;
            }
        }
        if constexpr (IsArray<U>::value) {
            for (size_t i = 0; i < a.size(); ++i) (*this)(a[i], r[i]...);
        } else if constexpr (std::is_same_v<U, MapGrid>) {
            (*this)(a.cell, r.cell...);
        } else {
            static_assert(std::is_same_v<U, float> || std::is_same_v<U, double> || std::is_same_v<U, int> ||
                              std::is_same_v<U, bool> || std::is_same_v<U, std::string>,
                          "a value of a kind the walk does not know");
            leaf(id++, a, r...);
        }
    }
};

// The working state as a World of references.
struct LiveWorld {
    DataFileState& data;
    PagesState& pages;
    CarConfig& car;
    SessionToggles& toggles;
};
LiveWorld live() { return {g_datafile, g_pages, g_config.car_config, g_config.session_toggles}; }

template <class Leaf, class... W>
void walk_worlds(Leaf& leaf, W&... w) {
    Leaves<Leaf> v{leaf, sizeof...(W) == 2};
    for_each_datafile_member(v, w.data...);
    for_each_pages_member(v, w.pages...);
    for_each_car_config_member(v, w.car...);
    for_each_session_toggle_member(v, w.toggles...);
}

Value value_of(float v) { return {std::bit_cast<uint32_t>(v), {}}; }
Value value_of(double v) { return {std::bit_cast<uint64_t>(v), {}}; }
Value value_of(int v) { return {uint32_t(v), {}}; }
Value value_of(bool v) { return {v ? 1u : 0u, {}}; }
Value value_of(const std::string& v) { return {0, v}; }

void set_value(float& v, const Value& x) { v = std::bit_cast<float>(uint32_t(x.bits)); }
void set_value(double& v, const Value& x) { v = std::bit_cast<double>(x.bits); }
void set_value(int& v, const Value& x) { v = int(uint32_t(x.bits)); }
void set_value(bool& v, const Value& x) { v = x.bits != 0; }
void set_value(std::string& v, const Value& x) { v = x.text; }

// Numbers compare by their bits: a value that was NaN and still is counts as
// unchanged.
template <class T>
bool same(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, float>) return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
    else if constexpr (std::is_same_v<T, double>) return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
    else if constexpr (std::is_same_v<T, std::string>) return same_text(a, b);
    else return a == b;
}

// A value of the working state, by number.
struct Ref {
    enum Kind : uint8_t { Float, Double, Int, Bool, Text } kind;
    void* at;
};

Ref ref_to(float& v) { return {Ref::Float, &v}; }
Ref ref_to(double& v) { return {Ref::Double, &v}; }
Ref ref_to(int& v) { return {Ref::Int, &v}; }
Ref ref_to(bool& v) { return {Ref::Bool, &v}; }
Ref ref_to(std::string& v) { return {Ref::Text, &v}; }

// Every value of the working state by its number (the state is global: its
// values stay where they are).
const std::vector<Ref>& refs() {
    static const std::vector<Ref> all = [] {
        std::vector<Ref> r;
        auto leaf = [&](int, auto& v) { r.push_back(ref_to(v)); };
        LiveWorld w = live();
        walk_worlds(leaf, w);
        return r;
    }();
    return all;
}

template <class F>
auto with_ref(const Ref& r, F f) {
    switch (r.kind) {
        case Ref::Float: return f(*static_cast<float*>(r.at));
        case Ref::Double: return f(*static_cast<double*>(r.at));
        case Ref::Int: return f(*static_cast<int*>(r.at));
        case Ref::Bool: return f(*static_cast<bool*>(r.at));
        default: return f(*static_cast<std::string*>(r.at));
    }
}

}  // namespace

World take_world() { return {g_datafile, g_pages, g_config.car_config, g_config.session_toggles}; }

void put_world(const World& w) {
    g_datafile = w.data;
    g_pages = w.pages;
    g_config.car_config = w.car;
    g_config.session_toggles = w.toggles;
}

std::vector<ValueChange> changes_since(const World& before) {
    std::vector<ValueChange> out;
    auto leaf = [&](int id, const auto& was, const auto& now) {
        if (!same(was, now)) out.push_back({id, value_of(was), value_of(now)});
    };
    LiveWorld w = live();
    walk_worlds(leaf, before, w);
    return out;
}

namespace {

// Whether `v` is the value `now` holds.
template <class T>
bool holds(const Value& v, const T& now) {
    if constexpr (std::is_same_v<T, std::string>) return v.bits == 0 && v.text == now;
    else return v.text.empty() && v.bits == value_of(now).bits;
}

}  // namespace

std::vector<int> update_changes(const World& before, std::vector<ValueChange>& changes) {
    std::vector<int> ids;
    std::vector<ValueChange> added;
    size_t k = 0;  // the next of `changes` not passed yet
    // A change no longer made: its value is back as before.
    auto undone = [&](ValueChange& c) {
        ids.push_back(c.id);
        c.id = -1;
    };
    auto leaf = [&](int id, const auto& was, const auto& now) {
        ValueChange* old = nullptr;
        for (; k < changes.size() && changes[k].id <= id; ++k) {
            if (changes[k].id < id) undone(changes[k]);  // the walk passed it over as the same
            else old = &changes[k];
        }
        if (same(was, now)) {
            if (old) undone(*old);
        } else if (!old) {
            ids.push_back(id);
            added.push_back({id, value_of(was), value_of(now)});
        } else if (!holds(old->after, now)) {
            ids.push_back(id);
            old->after = value_of(now);
        }
    };
    LiveWorld w = live();
    walk_worlds(leaf, before, w);
    for (; k < changes.size(); ++k) undone(changes[k]);
    std::erase_if(changes, [](const ValueChange& c) { return c.id < 0; });
    const size_t kept = changes.size();
    std::move(added.begin(), added.end(), std::back_inserter(changes));
    std::inplace_merge(changes.begin(), changes.begin() + std::ptrdiff_t(kept), changes.end(),
                       [](const ValueChange& a, const ValueChange& b) { return a.id < b.id; });
    return ids;
}

Value value_at(int id) {
    const std::vector<Ref>& r = refs();
    if (id < 0 || size_t(id) >= r.size()) return {};
    return with_ref(r[size_t(id)], [](auto& v) { return value_of(v); });
}

namespace {

// The change of value `id` among `changes` (in number order), or nullptr.
const ValueChange* change_of(const std::vector<ValueChange>& changes, int id) {
    const auto it = std::lower_bound(changes.begin(), changes.end(), id,
                                     [](const ValueChange& c, int v) { return c.id < v; });
    return it != changes.end() && it->id == id ? &*it : nullptr;
}

}  // namespace

bool unchanged_since(const std::vector<ValueChange>& changes, const std::vector<int>& ids) {
    for (int id : ids) {
        const ValueChange* c = change_of(changes, id);
        if (c && !(value_at(id) == c->after)) return false;
    }
    return true;
}

void put_back(const std::vector<ValueChange>& changes, const std::vector<int>& ids) {
    const std::vector<Ref>& r = refs();
    for (int id : ids) {
        const ValueChange* c = change_of(changes, id);
        if (!c || size_t(id) >= r.size()) continue;
        with_ref(r[size_t(id)], [&](auto& v) { set_value(v, c->before); });
    }
}

void add_values(std::vector<int>& into, const std::vector<int>& ids) {
    if (ids.empty()) return;
    std::vector<int> merged;
    merged.reserve(into.size() + ids.size());
    std::set_union(into.begin(), into.end(), ids.begin(), ids.end(), std::back_inserter(merged));
    into = std::move(merged);
}

bool share_values(const std::vector<int>& a, const std::vector<int>& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] == b[j]) return true;
        (a[i] < b[j] ? i : j) += 1;
    }
    return false;
}

FindingTweakState tweak_state_of(const Finding& f) { return {f.proposed_value, f.tweak_kind, f.values_written}; }

void set_tweak_state(Finding& f, const FindingTweakState& s) {
    f.proposed_value = s.proposed_value;
    f.tweak_kind = s.tweak_kind;
    f.values_written = s.values_written;
}
