// The registry's benchmarks: look-ups, creates, renames, deletes, walks and
// memory at 100 to 1,000,000 documents, against a flat hash map.
#pragma once

#include <string>
#include <vector>

#include "BenchSupport.h"

namespace bench {

/// The library's memory per document at the largest size and what it
/// keeps after clearDocuments, counted through its allocation hook.
void measureRegistryMemory(Samples& samples);
/// Every registry figure and its floor, at every size, round after round.
void measureRegistry(Samples& samples);
/// dshost running a script that creates and clears 40,000 documents,
/// against the same with 10,000, round after round; false when a run fails.
bool measureHostScript(Samples& samples, const std::string& dshost);

/// The registry's ratios and goals (the host script's when `with_host`).
std::vector<Ratio> registryRatios(bool with_host);
/// The registry's minima for the plot: a header line of labels, then one
/// line per size in nanoseconds per operation.
bool writeRegistryTable(const char* path, const Samples& samples);

}  // namespace bench
