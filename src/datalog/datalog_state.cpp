#include "datalog/datalog_state.h"

DatalogState g_datalog;

namespace {

// The datalog faults 1..28, leading blanks centring them in their lamps.
constexpr const char* kDatalogFaultTexts[28] = {
    "   Missing Wideband data",     "   Missing Advanced data",     "   Not a valid RX7 logfile",
    "   Very low data quality",     "     UEGO range <18.0:1",      "     Logfile too short",
    "  Excessive knock detected",   "     No valid WBO2 data",      " Differential mode disabled",
    "   Noisy wideband ground",     "    Erratic CAS signal",       "  False knocks detected",
    "Alternator voltage off spec",  " Wideband AFR out of range",   "    High EGTs detected",
    "Sharp voltage dips detected",  "  Water temp out of range",    " Air intake temp off range",
    "  TPS calibration fault",      "      No knock signal",        " Air pump on/ too lean map",
    "     Wrong AAS setting",       " Redundant data in logfile",   "  Faulty fuel temp sensor",
    "Excessive PFC supply voltage", "Faulty UEGO/ TK Box Aux Port", "    O2 feedback enabled!",
    " Injectors duty exceeds 90%",
};

}  // namespace

std::array<std::string, 51> datalog_fault_texts() {
    std::array<std::string, 51> texts{};
    for (size_t i = 0; i < 28; ++i) texts[i + 1] = kDatalogFaultTexts[i];
    return texts;
}
