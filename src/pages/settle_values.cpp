#include "pages/settle_values.h"

#include <algorithm>
#include <array>
#include <bit>
#include <type_traits>

namespace {

template <class T>
struct IsArray : std::false_type {};
template <class T, size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};

// Calls leaf(id, a, b...) for every number and text of the members it is
// given, side by side, numbered from 0 in the order of the walk: arrays and
// maps element by element.
template <class Leaf>
struct Leaves {
    Leaf& leaf;
    int id = 0;
    template <class T, class... R>
    void operator()(T& a, R&... r) {
        using U = std::remove_const_t<T>;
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
    Leaves<Leaf> v{leaf};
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

// Numbers compare by their bits: a value that was NaN and still is counts as unchanged.
template <class T>
bool same(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, float>) return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
    else if constexpr (std::is_same_v<T, double>) return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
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

std::vector<int> changed_between(const std::vector<ValueChange>& was, const std::vector<ValueChange>& now) {
    std::vector<int> out;
    size_t i = 0, j = 0;
    while (i < was.size() || j < now.size()) {
        if (j == now.size() || (i < was.size() && was[i].id < now[j].id)) {
            out.push_back(was[i++].id);
        } else if (i == was.size() || now[j].id < was[i].id) {
            out.push_back(now[j++].id);
        } else {
            if (!(was[i].after == now[j].after)) out.push_back(now[j].id);
            ++i, ++j;
        }
    }
    return out;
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
