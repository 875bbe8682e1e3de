// What the console host shows and checks of the holds: every document's
// databases and references against the holder counts of the bins.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace Holds {

/// Writes the listed documents, their buffer and target bins, the bins in
/// memory and every referenced bin as a Graphviz DOT graph: one edge for
/// each hold, numbered against the bin's holder count, modified bins and
/// the active document marked.
void writeDot(std::ostream& out);

/// What disagrees with the holds the library has, one line each; empty
/// when every bin's holder count equals its databases and held references,
/// every database's bin is the one in memory under its name, and every
/// listed document is found by its name (ignoring case).
std::vector<std::string> check();

}  // namespace Holds
