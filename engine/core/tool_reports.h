// What the engine tells Velo's own tools (velo find, velo pack) through the factory:
// the inside of a search that no host needs. Each returns 1 when it filled out.
#pragma once

// out: a VeloSearchReport (velo/search_report.h).
int SearchReport(void* out);
// out: a VeloPackReport (velo/pack_report.h).
int PackReport(void* out);
