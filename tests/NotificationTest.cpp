// What listeners of the four signals see, and what a throwing listener
// leaves behind.
#include <stdexcept>
#include <string>
#include <vector>

#include "SystemFixture.h"

namespace {

using Notification = SystemTest;
using Strings = std::vector<std::string>;

struct ListenerError : std::runtime_error {
    ListenerError() : std::runtime_error("listener failed") {}
};

TEST_F(Notification, CreationIsAnnouncedWithTheNewDocumentCurrentAndListed) {
    createAll({"A"});
    ds::Document* a = sys->document("A");
    KgOm = a->object();
    Recorder rec(sys);
    bool lastIsArg = true;
    for (Signal* s : {&sys->documentCreated, &sys->documentAdded})
        s->connect([&](ds::Document* doc) {
            lastIsArg = lastIsArg && sys->documentAt(sys->count() - 1) == doc &&
                        sys->activeDocument() == doc && KgOm == doc->object();
        });
    ds::Document* b = sys->createDocument("B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(rec.details,
              (Strings{"Created(B) active=B listed=A,B", "Added(B) active=B listed=A,B"}));
    EXPECT_TRUE(lastIsArg);
    EXPECT_EQ(sys->activeDocument(), a) << "the document current before is current again";
}

TEST_F(Notification, DeletionIsAnnouncedWhileTheDocumentIsListedAliveAndCurrent) {
    createAll({"A", "B"});
    // Connected in the opposite order to the emissions.
    Strings seen;
    auto look = [&](const char* label) {
        return [&, label](ds::Document* doc) {
            seen.push_back(std::string(label) + (sys->document("B") == doc ? " listed" : "") +
                           (mapped("B") && holders("B") == 1 ? " alive" : "") +
                           (sys->activeDocument() == doc ? " current" : ""));
        };
    };
    sys->documentDeleting.connect(look("Deleting"));
    sys->documentRemoving.connect(look("Removing"));
    EXPECT_TRUE(sys->deleteDocument("B"));
    EXPECT_EQ(seen, (Strings{"Removing listed alive current", "Deleting listed alive current"}));
    EXPECT_EQ(sys->document("B"), nullptr);
    EXPECT_FALSE(mapped("B"));
    EXPECT_EQ(KgOm, KgOg);
}

TEST_F(Notification, WithoutListenersTheCurrentRecordIsLeftAsItWas) {
    createAll({"A"});
    KsObjDoc* a = sys->document("A")->object();
    KgOm = a;
    ASSERT_NE(sys->createDocument("B"), nullptr);
    EXPECT_EQ(KgOm, a);
    EXPECT_TRUE(sys->deleteDocument("B"));
    EXPECT_EQ(KgOm, a);
    EXPECT_EQ(listed(), (Strings{"A"}));
}

TEST_F(Notification, AListenerThatCreatesADocumentNests) {
    createAll({"Before"});
    ds::Document* before = sys->document("Before");
    KgOm = before->object();
    Recorder rec(sys);
    std::string activeAfterInner;
    sys->documentCreated.connect([&](ds::Document* doc) {
        if (std::string(doc->name()) != "Outer")
            return;
        ASSERT_NE(sys->createDocument("Inner"), nullptr);
        activeAfterInner = sys->activeDocument()->name();
    });
    ASSERT_NE(sys->createDocument("Outer"), nullptr);
    EXPECT_EQ(rec.details, (Strings{"Created(Outer) active=Outer listed=Before,Outer",
                                    "Created(Inner) active=Inner listed=Before,Outer,Inner",
                                    "Added(Inner) active=Inner listed=Before,Outer,Inner",
                                    "Added(Outer) active=Outer listed=Before,Outer,Inner"}));
    EXPECT_EQ(activeAfterInner, "Outer");
    EXPECT_EQ(sys->activeDocument(), before);
}

// The slot of a pair's second signal hears its document while the first
// has none, and when a listener of the first connects it then: a signal's
// emptiness is read only right before it is emitted. In clear's case the
// listener connects the slot during the first pair (A's).
TEST_F(Notification, TheSecondSignalsSlotHearsItsDocument) {
    enum Op { Create, Delete, Clear };
    struct Case {
        const char* what;
        Op op;
        Signal ds::System::*first;
        Signal ds::System::*second;
        bool connected_by_first;  // otherwise connected beforehand, the first has no slot
        Strings heard;            // what the second signal's slot saw
    };
    const Case cases[] = {
        {"create, connected by documentCreated", Create, &ds::System::documentCreated,
         &ds::System::documentAdded, true, {"B current"}},
        {"delete, connected by documentRemoving", Delete, &ds::System::documentRemoving,
         &ds::System::documentDeleting, true, {"B current"}},
        {"clear, connected by documentRemoving", Clear, &ds::System::documentRemoving,
         &ds::System::documentDeleting, true, {"A current", "B current"}},
        {"create, documentAdded alone", Create, &ds::System::documentCreated,
         &ds::System::documentAdded, false, {"B current"}},
        {"delete, documentDeleting alone", Delete, &ds::System::documentRemoving,
         &ds::System::documentDeleting, false, {"B current"}},
        {"clear, documentDeleting alone", Clear, &ds::System::documentRemoving,
         &ds::System::documentDeleting, false, {"A current", "B current"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.op != Create)
            createAll({"A", "B"});
        Strings heard;
        const auto hear = [&](ds::Document* doc) {
            heard.push_back(std::string(doc->name()) +
                            (sys->activeDocument() == doc ? " current" : ""));
        };
        boost::signals2::scoped_connection late;
        boost::signals2::scoped_connection connecting;
        if (c.connected_by_first) {
            connecting = (sys->*c.first).connect([&](ds::Document*) {
                if (!late.connected())
                    late = (sys->*c.second).connect(hear);
            });
        } else {
            late = (sys->*c.second).connect(hear);
        }
        switch (c.op) {
        case Create:
            EXPECT_NE(sys->createDocument("B"), nullptr);
            break;
        case Delete:
            EXPECT_TRUE(sys->deleteDocument("B"));
            break;
        case Clear:
            EXPECT_TRUE(sys->clearDocuments());
            break;
        }
        EXPECT_EQ(heard, c.heard);
        connecting.disconnect();
        late.disconnect();
        sys->clearDocuments();
    }
}

// A listener on one signal throws for document B. Documents A and C are
// listed first (in create's case B is then created, after C); C is current.
TEST_F(Notification, AThrowingListenerEndsTheOperation) {
    enum Op { Create, Delete, Clear };
    struct Case {
        const char* what;
        Op op;
        Signal ds::System::*signal;
        Strings events;  // what a listener connected before the thrower saw
        Strings after;   // listed afterwards
    };
    const Case cases[] = {
        {"create, documentCreated",
         Create,
         &ds::System::documentCreated,
         {"Created(B)"},
         {"A", "C", "B"}},
        {"create, documentAdded",
         Create,
         &ds::System::documentAdded,
         {"Created(B)", "Added(B)"},
         {"A", "C", "B"}},
        {"delete, documentRemoving",
         Delete,
         &ds::System::documentRemoving,
         {"Removing(B)"},
         {"A", "B", "C"}},
        {"delete, documentDeleting",
         Delete,
         &ds::System::documentDeleting,
         {"Removing(B)", "Deleting(B)"},
         {"A", "B", "C"}},
        {"clear, documentRemoving",
         Clear,
         &ds::System::documentRemoving,
         {"Removing(A)", "Deleting(A)", "Removing(B)"},
         {"B", "C"}},
        {"clear, documentDeleting",
         Clear,
         &ds::System::documentDeleting,
         {"Removing(A)", "Deleting(A)", "Removing(B)", "Deleting(B)"},
         {"B", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        createAll(c.op == Create ? Strings{"A", "C"} : Strings{"A", "B", "C"});
        KsObjDoc* current = sys->document("C")->object();
        KgOm = current;
        {
            Recorder rec(sys);
            int later = 0;
            boost::signals2::scoped_connection thrower =
                (sys->*c.signal).connect([](ds::Document* doc) {
                    if (std::string(doc->name()) == "B")
                        throw ListenerError();
                });
            boost::signals2::scoped_connection after =
                (sys->*c.signal).connect([&](ds::Document* doc) {
                    if (std::string(doc->name()) == "B")
                        ++later;
                });
            switch (c.op) {
            case Create:
                EXPECT_THROW(sys->createDocument("B"), ListenerError);
                break;
            case Delete:
                EXPECT_THROW(sys->deleteDocument("B"), ListenerError);
                break;
            case Clear:
                EXPECT_THROW(sys->clearDocuments(), ListenerError);
                break;
            }
            EXPECT_EQ(rec.events, c.events);
            EXPECT_EQ(later, 0) << "slots after the thrower are not called";
        }
        EXPECT_EQ(KgOm, current);
        EXPECT_EQ(listed(), c.after);
        for (const std::string& name : c.after)
            EXPECT_EQ(holders(name), 1) << name << " is still bound";
        if (c.op == Clear) {
            EXPECT_FALSE(mapped("A")) << "A was deleted before B was told";
        }
        KgOm = KgOg;
        sys->clearDocuments();
    }
}

}  // namespace
