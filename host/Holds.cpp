// What the console host shows and checks of the holds: every document's
// databases and references against the holder counts of the bins.
#include "Holds.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "DocumentSystem.h"
#include "KsObj.h"
#include "StandIn.h"
#include "Text.h"

using TALVOR::KELM::Ds::Database;
using TALVOR::KELM::Ds::Document;
using TALVOR::KELM::Ds::System;
using namespace HostText;

namespace Holds {
namespace {

/// One edge from a listed document to a bin: a database wrapping the bin,
/// or a reference entry naming it.
struct Link {
    // Also the number in the node name, so document 0 is d0 in the graph.
    int document;            // index in the list
    const char* role;        // "buffer", "target" or "reference"
    std::string bin;         // the bin's name
    // Set for every database; a reference takes it from the library, and one that is not held adds
    // nothing to the expected count.
    bool held;               // counted as a holder of the bin in memory
    // Doubles as the mark that tells the two kinds of link apart, since a database link always has
    // its record here.
    const KsObjBin* object;  // a database's bin record; null for a reference
};

/// Every link of every listed document, in list order: buffer, target,
/// then the references in name order.
std::vector<Link> links() {
    // Both the graph and the check read this one list, so they agree on what a hold is. A document
    // with the same bin as buffer and target gives two links and counts twice.
    System& sys = *System::instance();
    std::vector<Link> all;
    for (int i = 0; i < sys.count(); ++i) {
        const Document* doc = sys.documentAt(i);
        const std::pair<const char*, Database*> databases[] = {{"buffer", doc->bufferDatabase()},
                                                               {"target", doc->targetDatabase()}};
        for (const auto& [role, db] : databases)
            if (db)
                all.push_back({i, role, db->name(), true, db->object()});
        for (int r = 0; r < doc->referencedCount(); ++r) {
            // Filled in by the call below through its address, separately for each reference.
            bool held = false;
            const char* name = doc->referencedBin(r, &held);
            all.push_back({i, "reference", name, held, nullptr});
        }
    }
    return all;
}

/// A text inside a DOT string: quotes and backslashes escaped.
std::string dotText(const std::string& text) {
    // For example, a"b becomes a\"b. Line breaks of a label are added by writeDot outside this
    // function, because their backslash would be doubled here.
    std::string escaped;
    for (char c : text) {
        if (c == '"' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

bool sameIgnoringCase(const char* a, const char* b) {
    // The cast matters for bytes above 127: where char is signed they would be negative, which
    // tolower does not accept.
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // At least one text has ended here, so the bytes are equal only if both have: "ab" against
    // "abc" compares the terminator with 'c' and gives false.
    return *a == *b;
}

std::string documentLabel(int index) {
    return "document " + std::to_string(index) + ' ' +
           inQuotes(System::instance()->documentAt(index)->name());
}

}  // namespace

void writeDot(std::ostream& out) {
    System& sys = *System::instance();
    const Document* active = sys.activeDocument();
    const std::vector<Link> all = links();

    // Bins: every one in memory, and every referenced name that is not.
    std::vector<std::string> bins = StandIn::mappedBins();
    // Starts with the mapped names. An insertion succeeds only for a name not yet known, so a
    // missing bin that two documents reference still gets one node.
    std::set<std::string> known(bins.begin(), bins.end());
    for (const Link& link : all)
        if (known.insert(link.bin).second)
            bins.push_back(link.bin);
    // Nodes are named by position, b0, b1 and so on, so a bin's name appears only inside escaped
    // labels. The edges find their node through this map.
    std::map<std::string, std::size_t> bin_ids;
    for (std::size_t i = 0; i < bins.size(); ++i)
        bin_ids[bins[i]] = i;

    out << "digraph holds {\n"
        << "  graph [rankdir=LR, fontname=\"Helvetica\", label=\""
        << dotText(counted(sys.count(), "document", "documents") +
                   " listed; active: " + shown(active->name()))
        << "\"];\n"
        << "  node [fontname=\"Helvetica\", fontsize=11];\n"
        << "  edge [fontname=\"Helvetica\", fontsize=9];\n";
    for (int i = 0; i < sys.count(); ++i) {
        const Document* doc = sys.documentAt(i);
        // The label's quote is left open here, and both branches that follow close it.
        out << "  d" << i << " [shape=box, label=\"" << dotText(shown(doc->name()))
            << (doc == active ? "\\n(active)\", style=\"bold,filled\", fillcolor=\"#fff3b0\"];\n"
                              : "\"];\n");
    }
    for (std::size_t i = 0; i < bins.size(); ++i) {
        // Null for a name that is only referenced; that case is tested first because the others
        // read the record.
        const KsObjBin* bin = StandIn::bin(bins[i]);
        out << "  b" << i << " [shape=cylinder, label=\"" << dotText(bins[i]) << "\\n";
        if (!bin)
            out << "not in memory\", style=dashed];\n";
        else if (bin->modify_count != 0)
            out << counted(bin->map_count, "holder", "holders") << "\\nmodified ("
                << bin->modify_count << ")\", style=filled, fillcolor=\"#ffd0d0\"];\n";
        else
            out << counted(bin->map_count, "holder", "holders") << "\"];\n";
    }
    // Each hold is numbered against the holder count of its bin.
    std::map<std::string, int> holds_seen;
    for (const Link& link : all) {
        // The edge's label stays open until the style is written, so the numbering or "not held"
        // can be added to the role.
        out << "  d" << link.document << " -> b" << bin_ids[link.bin] << " [label=\"" << link.role;
        const KsObjBin* bin = StandIn::bin(link.bin);
        // With two holds and a count of 2 the edges read 1/2 and 2/2. A highest number that stops
        // at 2/3 shows a holder the links do not account for.
        if (link.held && bin)
            out << ' ' << ++holds_seen[link.bin] << '/' << bin->map_count;
        else if (!link.held)
            out << ", not held";
        out << (link.object ? "\"" : "\", style=dashed") << "];\n";
    }
    out << "}\n";
}

std::vector<std::string> check() {
    System& sys = *System::instance();
    std::vector<std::string> problems;
    // Databases and references are counted apart so that a mismatch can be broken down in the
    // message. All problems are collected, and an empty result means agreement.
    std::map<std::string, int> databases;
    std::map<std::string, int> references;
    for (const Link& link : links()) {
        if (link.object) {
            ++databases[link.bin];
            // Compares records, not just names: a bin that is gone, or another record mapped under
            // the same name, is reported.
            if (StandIn::bin(link.bin) != link.object)
                problems.push_back("the " + std::string(link.role) + " database of " +
                                   documentLabel(link.document) +
                                   " wraps a bin that is not in memory as " + inQuotes(link.bin));
        } else if (link.held) {
            ++references[link.bin];
        }
    }
    for (const std::string& name : StandIn::mappedBins()) {
        // A bin without links gets 0 from both maps, so a mapped bin that nobody uses must have a
        // count of 0.
        const int counted_holds = databases[name] + references[name];
        const int count = StandIn::bin(name)->map_count;
        // A count of 3 with one database and one reference is reported as 3 against 2; a count
        // that is too low is caught as well.
        if (count != counted_holds)
            problems.push_back("bin " + inQuotes(name) + " counts " +
                               counted(count, "holder", "holders") + "; the library has " +
                               std::to_string(counted_holds) + " (" +
                               counted(databases[name], "database", "databases") + ", " +
                               counted(references[name], "reference", "references") + ")");
    }
    for (int i = 0; i < sys.count(); ++i) {
        const char* name = sys.documentAt(i)->name();
        int first = 0;
        // Needs no bound, because the document's own entry matches its name at the latest. An
        // earlier match means the lookup is expected to return that one.
        while (!sameIgnoringCase(sys.documentAt(first)->name(), name))
            ++first;
        Document* found = sys.document(name);
        if (found != sys.documentAt(first)) {
            // Stays "none" when the lookup gives null or a document that is not in the list.
            std::string answer = "none";
            for (int j = 0; j < sys.count(); ++j)
                if (sys.documentAt(j) == found)
                    answer = documentLabel(j);
            problems.push_back(documentLabel(i) + " is not found by its name: document(" +
                               inQuotes(name) + ") returns " + answer + ", expected " +
                               documentLabel(first));
        }
    }
    return problems;
}

}  // namespace Holds
