/*
 * Holds the single global DatalogState that process_datalog fills for later steps.
 */
#include "datalog/datalog_state.h"

DatalogState g_datalog;
