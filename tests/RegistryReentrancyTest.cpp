// Listeners that call back into the registry while they are notified: no
// document is deleted twice, listed or returned after its deletion, and no
// operation walks a list that changed under it (the sanitizers watch).
#include <algorithm>
#include <string>
#include <vector>

#include "SystemFixture.h"

namespace {

using Reentrancy = SystemTest;
using Strings = std::vector<std::string>;

bool named(ds::Document* doc, const char* name) {
    return std::string(doc->name()) == name;
}

TEST_F(Reentrancy, TheAnnouncedDocumentCannotBeDeletedByItsListeners) {
    enum Op { Create, Delete, Clear };
    struct Case {
        const char* what;
        Op op;
        Signal ds::System::*signal;
        bool clearing;  // the listener clears instead of deleting the document
        Strings after;
    };
    const Case cases[] = {
        {"create, documentCreated", Create, &ds::System::documentCreated, false, {"A", "B"}},
        {"create, documentAdded", Create, &ds::System::documentAdded, false, {"A", "B"}},
        {"create, documentCreated, clear", Create, &ds::System::documentCreated, true, {"B"}},
        {"delete, documentRemoving", Delete, &ds::System::documentRemoving, false, {"A"}},
        {"delete, documentDeleting", Delete, &ds::System::documentDeleting, false, {"A"}},
        {"delete, documentDeleting, clear", Delete, &ds::System::documentDeleting, true, {}},
        {"clear, documentRemoving", Clear, &ds::System::documentRemoving, false, {}},
        {"clear, documentDeleting", Clear, &ds::System::documentDeleting, false, {}},
        {"clear, documentRemoving, clear", Clear, &ds::System::documentRemoving, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        createAll(c.op == Create ? Strings{"A"} : Strings{"A", "B"});
        Strings answers;
        {
            Recorder rec(sys);
            boost::signals2::scoped_connection listener =
                (sys->*c.signal).connect([&](ds::Document* doc) {
                    if (!named(doc, "B"))
                        return;
                    bool result = c.clearing ? sys->clearDocuments() : sys->deleteDocument("B");
                    answers.push_back(result ? "true" : "false");
                    answers.push_back(sys->document("B") == doc ? "B listed" : "B gone");
                });
            ds::Document* created = nullptr;
            switch (c.op) {
            case Create:
                created = sys->createDocument("B");
                break;
            case Delete:
                EXPECT_TRUE(sys->deleteDocument("B"));
                break;
            case Clear:
                EXPECT_TRUE(sys->clearDocuments());
                break;
            }
            EXPECT_EQ(answers, (Strings{c.clearing ? "true" : "false", "B listed"}));
            if (c.op == Create) {
                ASSERT_NE(created, nullptr);
                EXPECT_EQ(sys->document("B"), created);
                EXPECT_EQ(rec.events.back(), "Added(B)");
            } else {
                EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "Deleting(B)"), 1);
            }
        }
        EXPECT_EQ(listed(), c.after);
        EXPECT_EQ(mapped("B"), c.op == Create);
        EXPECT_EQ(KgOm, KgOg);
        sys->clearDocuments();
    }
}

TEST_F(Reentrancy, AListenerDeletesAnotherDocument) {
    struct Case {
        const char* what;
        bool clear;  // the outer operation: clearDocuments, else deleteDocument("A")
        Strings events;
        Strings after;
    };
    const Case cases[] = {
        {"delete A, listener deletes C",
         false,
         {"Removing(A)", "Removing(C)", "Deleting(C)", "Deleting(A)"},
         {"B"}},
        {"clear, listener deletes C",
         true,
         {"Removing(A)", "Removing(C)", "Deleting(C)", "Deleting(A)", "Removing(B)", "Deleting(B)"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        createAll({"A", "B", "C"});
        {
            Recorder rec(sys);
            boost::signals2::scoped_connection listener =
                sys->documentRemoving.connect([&](ds::Document* doc) {
                    if (named(doc, "A")) {
                        EXPECT_TRUE(sys->deleteDocument("C"));
                    }
                });
            EXPECT_TRUE(c.clear ? sys->clearDocuments() : sys->deleteDocument("A"));
            EXPECT_EQ(rec.events, c.events);
        }
        EXPECT_EQ(listed(), c.after);
        EXPECT_FALSE(mapped("C"));
        sys->clearDocuments();
    }
}

TEST_F(Reentrancy, AListenerClearsWhileOneDocumentIsDeleted) {
    createAll({"A", "B", "C"});
    Recorder rec(sys);
    sys->documentRemoving.connect([&](ds::Document* doc) {
        if (named(doc, "B")) {
            EXPECT_TRUE(sys->clearDocuments());
        }
    });
    EXPECT_TRUE(sys->deleteDocument("B"));
    EXPECT_EQ(rec.details,
              (Strings{"Removing(B) active=B listed=A,B,C", "Removing(A) active=A listed=A,B,C",
                       "Deleting(A) active=A listed=A,B,C", "Removing(C) active=C listed=B,C",
                       "Deleting(C) active=C listed=B,C", "Deleting(B) active=B listed=B"}));
    EXPECT_EQ(sys->count(), 0);
}

TEST_F(Reentrancy, DocumentsCreatedDuringAClearStayListed) {
    createAll({"A", "B"});
    Recorder rec(sys);
    sys->documentDeleting.connect([&](ds::Document* doc) {
        if (named(doc, "A")) {
            ASSERT_NE(sys->createDocument("Fresh"), nullptr);
        }
    });
    EXPECT_TRUE(sys->clearDocuments());
    EXPECT_EQ(rec.events, (Strings{"Removing(A)", "Deleting(A)", "Created(Fresh)", "Added(Fresh)",
                                   "Removing(B)", "Deleting(B)"}));
    EXPECT_EQ(listed(), (Strings{"Fresh"}));
    EXPECT_EQ(holders("Fresh"), 1);
}

// The record current before an operation belongs to a document that a
// listener deletes: the operation must not make the freed record current.
TEST_F(Reentrancy, TheCurrentDocumentIsDeletedByAListener) {
    enum Op { Create, Delete, Clear };
    struct Case {
        const char* what;
        Op op;
    };
    const Case cases[] = {{"create", Create}, {"delete", Delete}, {"clear", Clear}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        createAll({"A", "Current"});
        KgOm = sys->document("Current")->object();
        boost::signals2::scoped_connection listener =
            (c.op == Create ? sys->documentCreated : sys->documentRemoving)
                .connect([&](ds::Document* doc) {
                    if (named(doc, "A") || named(doc, "New")) {
                        EXPECT_TRUE(sys->deleteDocument("Current"));
                    }
                });
        switch (c.op) {
        case Create:
            EXPECT_NE(sys->createDocument("New"), nullptr);
            break;
        case Delete:
            EXPECT_TRUE(sys->deleteDocument("A"));
            break;
        case Clear:
            EXPECT_TRUE(sys->clearDocuments());
            break;
        }
        EXPECT_EQ(KgOm, KgOg);
        EXPECT_EQ(sys->activeDocument(), &ds::Document::Global);
        EXPECT_EQ(sys->document("Current"), nullptr);
        listener.disconnect();
        sys->clearDocuments();
    }
}

}  // namespace
