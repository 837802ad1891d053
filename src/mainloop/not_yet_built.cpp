// Routines the key dispatch calls that belong to the datalog processing,
// which is not built yet. Each does nothing until its own subsystem replaces
// it (and this file goes away).

void process_datalog() {}
