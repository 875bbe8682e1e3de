// Out-of-memory sweep: a scripted scenario of public operations; for each
// operation, the first allocation the library makes fails, then the
// second, and so on until the operation runs through. After every failure
// the out-of-memory exception must have come out, the model's invariants
// must hold and the state that survives must be what was there before.
// Leaks show at exit (LeakSanitizer, valgrind).
#include "AllocHook.h"
#include "Fixture.h"
#include "Sequences.h"
#include "SystemModel.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Proof::SystemModel;

// Names longer than any short-string buffer, so every copy allocates.
const char* const kA = "Assembly-One-Main";
// kPathB and kPathB2 differ only in their directory. Both end in kB, the name by which later steps
// look such a document up.
const char* const kPathB = "C:\\work\\Assembly-Two-Main";
const char* const kPathB2 = "D:\\copy\\Assembly-Two-Main";
const char* const kB = "Assembly-Two-Main";
const char* const kC = "Assembly-Three-Main";
const char* const kPathD = "E:\\new\\Assembly-Four-Main";
const char* const kNested = "Assembly-Nested-One";
const char* const kRenamedA = "Assembly-One-Renamed";
const char* const kRef1 = "Reference-Bin-One";
const char* const kRef2 = "Reference-Bin-Two";
const char* const kRef3 = "Reference-Bin-Three";
const char* const kRef4 = "Reference-Bin-Four";
const char* const kVar = "named-variable-long-one";

// At 64 characters the text outgrows the usual short-string buffers, so copying it allocates. The
// letter tells values apart, so that a check can see which of two survived.
std::string longText(char c) {
    return std::string(64, c);
}

// Everything one trial works on.
struct World {
    SystemModel model;
    ds::System* sys = ds::System::instance();
    std::vector<std::string> log;  // the expected transaction log of kA
    std::string saved;             // what a step saved before it ran

    ds::Document* doc(const char* name) { return model.findListed(name); }

    // Runs f while name's record is current, as an application switching
    // documents does; puts KgOm back on every way out.
    template <class F>
    void asCurrent(const char* name, F&& f) {
        // Has to be constructed before KgOm is switched, because the member initializer captures
        // the record that is current now. The destructor also runs when an injected std::bad_alloc
        // leaves f.
        struct Restore {
            KsObjDoc* saved = KgOm;
            ~Restore() { KgOm = saved; }
        } restore;
        // If no listed document has the name, f still runs, with KgOm unchanged.
        if (ds::Document* d = doc(name))
            KgOm = d->object();
        f();
    }

    // A missing document and an unset slot both read as "<empty>". A slot holding something other
    // than a std::string makes any_cast throw, and runTrial does not catch that, since it calls
    // survived outside its try block.
    std::string slotText(const char* name, ds::Variable::Name slot) {
        ds::Document* d = doc(name);
        if (!d || !d->variable(slot).isValid())
            return "<empty>";
        return boost::any_cast<std::string>(d->variable(slot).toAny());
    }
};

// For each step runTrial calls prepare, run and survived in that order. prepare and survived may
// be null, run may not. The text survived returns is a problem report, empty when all is well.
struct Step {
    const char* what;
    std::function<void(World&)> prepare;  // unarmed: what the platform or host sets up
    // Armed only when the step is the last of its trial; on the way to a later step the same
    // function runs with nothing made to fail.
    std::function<void(World&)> run;      // armed: the operation under test
    // What must hold afterwards; `threw` tells whether the operation failed.
    std::function<std::string(World&, bool threw)> survived;
};

std::string ok() {
    return std::string();
}

// The steps pass string literals through this to reach a parameter that is not const, so nothing
// may write through the result.
char* text(const char* t) {
    return const_cast<char*>(t);
}

// A call into the library: only its allocations are made to fail.
template <class F>
auto lib(F&& f) -> decltype(f()) {
    return SystemModel::call(std::forward<F>(f));
}

// The order matters: each step is tried on the state its predecessors left. The document created
// as kA, for instance, is later kRenamedA and then "Assembly-One-Again", and steps after each
// rename use the new name. A step added or moved must fit the names in force at its place.
std::vector<Step> scenario() {
    using D = ds::Document;
    return {
        {"init", nullptr, [](World& w) { lib([&] { w.sys->init(); }); }, nullptr},
        {"createDocument", nullptr, [](World& w) { w.model.create(kA); }, nullptr},
        {"createDocument of a path", nullptr, [](World& w) { w.model.create(kPathB); }, nullptr},
        {"createDocument sharing bins", nullptr, [](World& w) { w.model.create(kPathB2); },
         nullptr},
        {"createDocument of a taken name", nullptr,
         [](World& w) { w.model.create("ASSEMBLY-ONE-MAIN"); }, nullptr},
        {"Document constructed and destroyed", nullptr,
         [](World&) { lib([] { ds::Document direct("Standalone-Document-Name"); }); }, nullptr},
        {"appendDirectory", nullptr,
         [](World& w) { lib([&] { w.sys->appendDirectory("C:\\extra\\search-directory"); }); },
         nullptr},
        {"setVariable of a slot", nullptr,
         [](World& w) {
             // Built outside lib so that the test's own copy of the text is not one of the failure
             // points; only the call that stores it is.
             const ds::Variable v(longText('x'));
             lib([&] { w.doc(kA)->setVariable(ds::Variable::Name3, v); });
         },
         [](World& w, bool threw) {
             // No earlier step sets this slot, so a failed call must leave it empty, not half set.
             std::string v = w.slotText(kA, ds::Variable::Name3);
             return v == (threw ? "<empty>" : longText('x')) ? ok() : "slot 3 holds " + v;
         }},
        {"setVariable of a slot, replacing", nullptr,
         [](World& w) {
             const ds::Variable v(longText('z'));
             lib([&] { w.doc(kA)->setVariable(ds::Variable::Name3, v); });
         },
         [](World& w, bool threw) {
             // The previous step left 'x' in the slot. A failed replacement must keep that old
             // value, and a successful one must show 'z'; an empty slot is wrong either way.
             std::string v = w.slotText(kA, ds::Variable::Name3);
             return v == longText(threw ? 'x' : 'z') ? ok() : "slot 3 holds " + v;
         }},
        {"setVariable by name", nullptr,
         [](World& w) {
             const ds::Variable v(longText('y'));
             lib([&] { w.doc(kA)->setVariable(kVar, v); });
         },
         [](World& w, bool threw) {
             ds::Document* a = w.doc(kA);
             // Serves as the default that variable() hands back for an unknown name. Comparing
             // addresses below tells that default from a stored value, so it has to stay alive as
             // long as v is used.
             const ds::Variable none;
             const ds::Variable& v = static_cast<const ds::Document*>(a)->variable(kVar, none);
             if (threw)
                 return &v == &none || !v.isValid() ? ok() : "a failed setVariable stored a value";
             return v.isValid() && boost::any_cast<std::string>(v.toAny()) == longText('y')
                        ? ok()
                        : "the named variable is lost";
         }},
        {"setVariable on the session document", nullptr,
         [](World&) {
             const ds::Variable v(longText('g'));
             lib([&] { D::Global.setVariable(ds::Variable::Name0, v); });
         },
         nullptr},
        {"addTransactionOp with an argument", nullptr,
         [](World& w) {
             lib([&] {
                 w.doc(kA)->addTransactionOp(text("Move-an-operation-text"),
                                             text("Part-argument-text"));
             });
         },
         [](World& w, bool threw) {
             // The expected line joins operation and argument with six hyphens; the next step,
             // which has no argument, expects the operation alone. Only a call that succeeded adds
             // to the expected log.
             if (!threw)
                 w.log.push_back("Move-an-operation-text------Part-argument-text");
             return ok();
         }},
        {"addTransactionOp without an argument", nullptr,
         [](World& w) {
             lib([&] { w.doc(kA)->addTransactionOp(text("Save-the-whole-document"), nullptr); });
         },
         [](World& w, bool threw) {
             if (!threw)
                 w.log.push_back("Save-the-whole-document");
             return ok();
         }},
        {"getAllTransactions", nullptr,
         [](World& w) {
             const char* all = lib([&] { return w.doc(kA)->getAllTransactions(); });
             // Kept in the World because survived compares it after run has returned. If the call
             // throws, this assignment is never reached.
             w.saved = all;
         },
         [](World& w, bool threw) {
             std::string all;
             // Every entry ends in a line break, the last one too. Both adding steps ran unarmed
             // before this one, so two entries are expected here.
             for (const std::string& e : w.log)
                 all += e + "\r\n";
             if (!threw)
                 return w.saved == all ? ok() : "getAllTransactions gave " + w.saved;
             // What was not yet collected stays, in order, at the back.
             std::string rest = w.doc(kA)->getAllTransactions();
             // Entries may have gone from the front but not from the middle or the back. With two
             // entries logged, the remainder may be both, the second alone or nothing; the first
             // alone is a violation.
             bool suffix = rest.size() <= all.size() &&
                           all.compare(all.size() - rest.size(), rest.size(), rest) == 0;
             return suffix ? ok() : "after a failed collection the log holds " + rest;
         }},
        {"update(UpdateRebuild), first list",
         [](World& w) {
             for (const char* r : {kRef1, kRef2})
                 StandIn::mapBin(r);
             // The list mixes two bins mapped just above, the name of a created document and a
             // name that no step maps, so one rebuild meets each kind of reference.
             w.model.listed = {kRef1, kRef2, kB, "Missing-Bin-Name"};
             // Set once for the whole scenario: later steps change only the list and rely on this
             // lister still being in place.
             w.model.setLister(SystemModel::Lister::Normal);
         },
         [](World& w) { w.asCurrent(kA, [&] { w.model.update(w.doc(kA), D::UpdateRebuild); }); },
         nullptr},
        {"update(UpdateCheckModified | UpdateSnapshot)",
         [](World&) { StandIn::setModifyCount(kRef1, 3); },
         [](World& w) { w.model.update(w.doc(kA), D::UpdateCheckModified | D::UpdateSnapshot); },
         nullptr},
        {"update(UpdateRebuild), half kept, half new",
         [](World& w) {
             for (const char* r : {kRef3, kRef4})
                 StandIn::mapBin(r);
             StandIn::setBinModified(kRef4, 1);
             // Against the first list, kRef1 stays, kRef2, kB and the missing name go, and kRef3
             // and kRef4 are new. A failure can therefore strike while old and new references are
             // both in play.
             w.model.listed = {kRef1, kRef3, kRef4};
         },
         [](World& w) { w.asCurrent(kA, [&] { w.model.update(w.doc(kA), D::UpdateRebuild); }); },
         nullptr},
        {"update(UpdateRebuild) of a second document",
         [](World& w) {
             // kRef1 and kRef3 are also in the list of the first document, and kA is that
             // document's own name, so references are now shared between two documents.
             w.model.listed = {kRef1, kRef3, kA};
         },
         [](World& w) {
             w.asCurrent(kB,
                         [&] { w.model.update(w.doc(kB), D::UpdateRebuild | D::UpdateSnapshot); });
         },
         nullptr},
        {"renameDocument, only holder, backup mapped",
         [](World&) { StandIn::mapBin(StandIn::backupName(kA)); },
         [](World& w) { w.model.renameListed(kA, kRenamedA); },
         [](World& w, bool threw) {
             // A rename that failed must leave the document under its old name, and one that
             // succeeded must make it findable under the new one. Being found under neither is the
             // violation.
             ds::Document* d = w.doc(threw ? kA : kRenamedA);
             return d ? ok() : "the renamed document is not found by its name";
         }},
        {"renameDocument, shared target", nullptr, [](World& w) { w.model.renameListed(kB, kC); },
         nullptr},
        {"Document::rename", nullptr,
         [](World& w) {
             if (ds::Document* d = w.doc(kRenamedA))
                 w.model.rename(d, "Assembly-One-Again");
         },
         nullptr},
        {"update(UpdateRelease | UpdateRebuild)",
         [](World& w) {
             // kRef3 was in this document's last list, while kRef2 was in its first and dropped by
             // the second, so releasing and rebuilding in one call meets both a current and a
             // former reference.
             w.model.listed = {kRef2, kRef3};
         },
         [](World& w) {
             w.asCurrent("Assembly-One-Again", [&] {
                 if (ds::Document* d = w.doc("Assembly-One-Again"))
                     w.model.update(d, D::UpdateRelease | D::UpdateRebuild);
             });
         },
         nullptr},
        {"update(UpdateRebuild) on the session document", nullptr,
         [](World& w) { w.model.update(&D::Global, D::UpdateRebuild | D::UpdateSnapshot); },
         nullptr},
        {"flags", nullptr,
         [](World& w) {
             if (ds::Document* d = w.doc("Assembly-One-Again")) {
                 lib([&] {
                     d->setFlag(ds::Variable::Flag1, true);
                     (void)d->hasFlag(ds::Variable::Flag1);
                 });
             }
         },
         nullptr},
        {"createDocument with a listener that creates another",
         [](World& w) { w.model.on_created = [&w](ds::Document*) { w.model.create(kNested); }; },
         [](World& w) { w.model.create(kPathD); },
         [](World& w, bool) {
             // Used for cleaning up, not checking. survived runs after success and failure alike,
             // so the actions set by prepare are cleared in both cases.
             w.model.clearActions();
             return ok();
         }},
        {"deleteDocument", nullptr, [](World& w) { w.model.remove(kB); }, nullptr},
        {"update(UpdateRelease)", nullptr,
         [](World& w) {
             w.asCurrent(kC, [&] {
                 if (ds::Document* d = w.doc(kC))
                     w.model.update(d, D::UpdateRelease);
             });
         },
         nullptr},
        {"clearDocuments", nullptr, [](World& w) { lib([&] { w.sys->clearDocuments(); }); },
         nullptr},
    };
}

// Operations over names that collide across roles: a held backup, a
// referenced target handed over, a bin that leaves memory and a newcomer of
// its name, names cut to 255 bytes, a rename refused, and listers that
// delete, rename, create or rebuild before they answer or throw.
std::vector<Step> collidingScenario() {
    // Each label has to match one in Proof::sequenceAlphabet() exactly. The sequence is
    // cumulative, so a repeated label such as "create A" acts on a different state each time.
    const char* const labels[] = {"create A",
                                  "create Z",
                                  "free bin A's backup",
                                  "Z references A's backup name",
                                  "rename A C",
                                  "create A's backup name",
                                  "create A",
                                  "Z references A",
                                  "rename A B",
                                  "rename B A",
                                  "drop A",
                                  "rename B A",
                                  "create L255",
                                  "create L260",
                                  "rename A L260",
                                  "Z references B",
                                  "free bin B",
                                  "Z references B",
                                  "drop B",
                                  "B renames itself A",
                                  "A references A and B",
                                  "rename A to A's backup name",
                                  "rename B to A's session bin",
                                  "Z releases its references",
                                  "delete Z",
                                  "rename L255 A",
                                  "create Z",
                                  "create A",
                                  "Z references A; its lister renames A to C, then throws",
                                  "create D:\\two\\Z",
                                  "Z references A and B; its lister renames Z to B",
                                  "create A",
                                  "Z references B; its lister makes A reference A and B",
                                  "Z references A; its lister deletes A and creates B, then throws",
                                  "Z references C and A's session bin",
                                  "rename Z C",
                                  "Z references A; its lister deletes Z and clears",
                                  "clear"};
    std::vector<Step> steps{
        {"init", nullptr, [](World& w) { lib([&] { w.sys->init(); }); }, nullptr}};
    for (const char* label : labels) {
        const auto& ops = Proof::sequenceAlphabet();
        auto op = std::find_if(ops.begin(), ops.end(), [label](const Proof::SequenceOp& o) {
            return std::string(o.label) == label;
        });
        // An unknown label throws before the first trial starts, so a label changed in the
        // alphabet fails the test instead of quietly shortening the sequence.
        if (op == ops.end())
            throw std::logic_error(std::string("no operation ") + label);
        auto run = op->run;
        // The operation is copied into the closure, but the step keeps only a pointer to the
        // label, so the alphabet's label text must outlive the steps.
        steps.push_back({op->label, nullptr, [run](World& w) { run(w.model); }, nullptr});
    }
    return steps;
}

class AllocSweep : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Without the hook inside the library none of its allocations could be made to fail, and
        // the sweep would pass without having tested anything.
        if (!AllocHook::reachesLibrary())
            GTEST_SKIP() << "the library's allocations do not come through the test program";
        ds::System::instance()->init();
        // A registry that cannot create a document gives the scenarios nothing to work on, as many
        // steps use the documents without a null check. The probe is deleted again so that it does
        // not stay listed.
        ds::Document* probe = ds::System::instance()->createDocument("Registry-Probe");
        if (!probe)
            GTEST_SKIP() << "the registry creates no documents yet";
        ds::System::instance()->deleteDocument("Registry-Probe");
    }
    void TearDown() override {
        // Disarming comes before the base class tears down, so that no leftover countdown can fail
        // an allocation made there.
        AllocHook::disarm();
        AllocHook::exempt = nullptr;
        PlatformTest::TearDown();
    }
};

struct Trial {
    bool fired = false;  // the armed allocation failed
    bool threw = false;  // std::bad_alloc came out
    std::string problem;
};

// Runs steps[0..k) unarmed, then steps[k] with the n-th allocation failing
// (n = 0: none), then checks and tears down.
Trial runTrial(const std::vector<Step>& steps, std::size_t k, long n) {
    Trial t;
    World w;
    // The registry is one instance shared by all trials, so whatever an earlier trial left must go
    // before step 0 is replayed.
    w.model.reset();
    // Every trial replays the scenario from the start, so the armed step always begins from the
    // state its unarmed predecessors produce, never from what an earlier failure left.
    for (std::size_t i = 0; i <= k; ++i) {
        const Step& s = steps[i];
        if (s.prepare)
            s.prepare(w);
        const bool armed = i == k;
        // The hook's failure count only grows over the whole run, so a failure in this step shows
        // as a difference from this reading.
        long before = AllocHook::failures.load();
        if (armed && n > 0) {
            AllocHook::exempt = &SystemModel::exempt;
            // Armed last, directly before run, so that the count starts with the operation's own
            // allocations and prepare uses none of it up.
            AllocHook::failNth(n);
        }
        bool threw = false;
        try {
            s.run(w);
        } catch (const std::bad_alloc&) {
            threw = true;
        } catch (const std::exception& e) {
            t.problem +=
                std::string("an exception other than std::bad_alloc came out: ") + e.what() + "\n";
        }
        // Must precede the checks, which build strings. An operation with 5 allocations tried at n
        // = 7 leaves the countdown at 2, and the second allocation of the checks would then fail
        // in its place.
        AllocHook::disarm();
        AllocHook::exempt = nullptr;
        if (armed) {
            // Failure and exception have to go together. Both present is a failure properly
            // reported, both absent means the operation ran through, and either one alone is a
            // violation.
            t.fired = AllocHook::failures.load() != before;
            t.threw = threw;
            if (t.fired && !threw)
                t.problem += "a failed allocation was swallowed\n";
            if (!t.fired && threw)
                t.problem += "std::bad_alloc without a failed allocation\n";
        } else if (threw) {
            t.problem += std::string("unarmed step failed: ") + s.what + "\n";
        }
        // Called for unarmed steps as well, with threw false; this is how the expected log in the
        // World keeps up with the steps that lead to the armed one.
        if (s.survived)
            t.problem += s.survived(w, threw);
        std::string v = w.model.violations();
        if (!v.empty())
            t.problem += std::string(armed ? "" : "(unarmed) ") + v;
        // Later steps build on this state, so going on after a problem would only report its
        // consequences.
        if (!t.problem.empty())
            break;
    }
    // Also reached after an early break. Checking again after the reset catches what a failed
    // operation left behind that tearing down does not put right.
    w.model.reset();
    std::string after = w.model.violations();
    if (!after.empty())
        t.problem += "after tear-down: " + after;
    return t;
}

// Every allocation point of every step fails in turn; prints the figures.
void sweep(const std::vector<Step>& steps, const char* what) {
    long points = 0;
    int violations = 0;
    std::string report;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        // An operation with 3 allocations gets four trials: n = 1, 2 and 3 each fail one, and n =
        // 4 fails none and ends the loop, which adds 3 points.
        for (long n = 1;; ++n) {
            Trial t = runTrial(steps, k, n);
            if (!t.problem.empty()) {
                ++violations;
                report += std::string(steps[k].what) + ", allocation " + std::to_string(n) + ": " +
                          t.problem;
            }
            // Tested only after the problem is recorded, because the trial in which nothing fails
            // also checks the operation's normal outcome.
            if (!t.fired)
                break;
            ++points;
            // Stops an operation that always reaches one more allocation, which would otherwise
            // loop for ever. The limit takes effect at n = 10001 and counts as a violation.
            if (n > 10000) {
                report += std::string(steps[k].what) + ": never runs through\n";
                ++violations;
                break;
            }
        }
    }
    std::printf("%s: %zu operations, %ld failure points, %d violations\n", what, steps.size(),
                points, violations);
    // All violations are gathered first, so one run lists every failing operation together with
    // the number of its allocation.
    EXPECT_EQ(violations, 0) << report;
}

TEST_F(AllocSweep, EveryFailurePointKeepsTheInvariants) {
    sweep(scenario(), "out-of-memory sweep");
}

// These steps carry no survived checks. Each state is judged by the model's invariants and by
// whether failure and exception agree.
TEST_F(AllocSweep, EveryFailurePointOfCollidingNamesKeepsTheInvariants) {
    sweep(collidingScenario(), "out-of-memory sweep, colliding names");
}

}  // namespace
