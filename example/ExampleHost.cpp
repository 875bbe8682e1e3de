// A small host on the stand-in platform: builds the session document and
// two documents that share a name part, shows how they are bound, destroys
// them and tells which bins the object manager unmapped, in order.
#include <cstdio>
#include <memory>

#include "DocumentSystem.h"
#include "StandIn.h"

using TALVOR::KELM::Ds::Database;
using TALVOR::KELM::Ds::Document;

namespace {

const char* statusWord(unsigned status) {
    switch (status) {
    case 1: return "new";
    case 2: return "located";
    case 4: return "mapped";
    default: return status ? "mixed" : "none";
    }
}

void showBin(const char* role, Database* db, unsigned status) {
    if (!db) {
        std::printf("    %-6s (none)\n", role);
        return;
    }
    std::printf("    %-6s %-16s holders=%d status=%u (%s)\n", role, db->name(),
                static_cast<int>(db->object()->map_count), status, statusWord(status));
}

void show(Document& doc) {
    std::printf("  document \"%s\"\n", doc.name());
    showBin("buffer", doc.bufferDatabase(), doc.object()->buffer_status);
    showBin("target", doc.targetDatabase(), doc.object()->target_status);
}

}  // namespace

int main() {
    StandIn::reset();
    KgOg = Document::Global.object();
    KgOm = KgOg;
    StandIn::addStoredBin("Bracket");  // stored: the first document locates it
    StandIn::mapBin("Bracket.bak");    // its backup is in memory

    std::printf("session document:\n");
    show(Document::Global);

    std::printf("opening C:\\parts\\Bracket and D:\\copies\\Bracket:\n");
    auto first = std::make_unique<Document>("C:\\parts\\Bracket");
    auto second = std::make_unique<Document>("D:\\copies\\Bracket");
    show(*first);
    show(*second);
    std::printf("  search path:");
    for (const std::string& dir : StandIn::searchPath())
        std::printf(" %s", dir.c_str());
    std::printf("\n");

    std::printf("closing the first: ");
    first.reset();
    std::printf("%zu bins unmapped\n", StandIn::unmapped().size());
    std::printf("closing the second, unmapped in order:\n");
    second.reset();
    for (const std::string& name : StandIn::unmapped())
        std::printf("  %s\n", name.c_str());
    return 0;
}
