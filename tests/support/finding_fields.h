// The fields of a recorded finding against what a page's table of cases
// expects: page, item, second index, the three texts, status open, the one
// weight of its kind (the other 0) and the proposed value or tweak kind.
#pragma once
#include <string>

#include <gtest/gtest.h>

#include "pages/findings.h"

struct ExpectedFinding {
    int page;
    float item, second_index;
    std::string fault, tweak, detail;
    Weight kind;
    float weight;  // 0 for the one finding recorded without a weight
    float proposed;
};

inline void expect_finding(int i, const ExpectedFinding& e) {
    SCOPED_TRACE("finding " + std::to_string(i) + ": " + e.fault);
    const Finding& f = g_findings.findings[size_t(i)];
    EXPECT_EQ(f.page, e.page);
    EXPECT_EQ(f.item, e.item);
    EXPECT_EQ(f.second_index, e.second_index);
    EXPECT_EQ(f.fault_text, e.fault);
    EXPECT_EQ(f.tweak_text, e.tweak);
    EXPECT_EQ(f.detail_text, e.detail);
    EXPECT_EQ(f.status, FindingOpen);
    EXPECT_FLOAT_EQ(safety_weight(f), e.kind == Weight::Safety ? e.weight : 0.0f);
    EXPECT_FLOAT_EQ(performance_weight(f), e.kind == Weight::Performance ? e.weight : 0.0f);
    // Pages that tweak by kind give the kind, the others the value.
    EXPECT_EQ(f.tweak_kind != 0 ? float(f.tweak_kind) : f.proposed_value, e.proposed);
}
