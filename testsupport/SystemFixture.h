// Fixture for tests of the System: a clean stand-in, an initialised System
// with no documents and no listeners, and a recorder of emissions.
#pragma once

#include <boost/signals2/connection.hpp>

#include <string>
#include <vector>

#include "Fixture.h"

using Signal = boost::signals2::signal<void(ds::Document*)>;

class SystemTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        sys = ds::System::instance();
        sys->init();
    }
    void TearDown() override {
        for (Signal* s : {&sys->documentCreated, &sys->documentDeleting, &sys->documentAdded,
                          &sys->documentRemoving})
            s->disconnect_all_slots();
        KgOm = KgOg;
        sys->clearDocuments();
        PlatformTest::TearDown();
    }

    /// Creates documents in order; each must succeed.
    void createAll(const std::vector<std::string>& names) {
        for (const std::string& name : names)
            ASSERT_NE(sys->createDocument(name.c_str()), nullptr) << name;
    }
    /// The listed names, in order.
    std::vector<std::string> listed() const {
        std::vector<std::string> names;
        for (int i = 0; i < sys->count(); ++i)
            names.push_back(sys->documentAt(i)->name());
        return names;
    }

    ds::System* sys = nullptr;
};

/// Listens to all four signals and writes a line per emission: events gets
/// "Created(A)", details gets "Created(A) active=A listed=A,B" (walking
/// the list reads every listed document, so a deleted one shows up under
/// the sanitizers).
class Recorder {
public:
    explicit Recorder(ds::System* sys) : sys_(sys) {
        listen(sys->documentCreated, "Created");
        listen(sys->documentAdded, "Added");
        listen(sys->documentRemoving, "Removing");
        listen(sys->documentDeleting, "Deleting");
    }

    std::vector<std::string> events;
    std::vector<std::string> details;

private:
    void listen(Signal& signal, const std::string& label) {
        connections_.emplace_back(signal.connect([this, label](ds::Document* doc) {
            std::string event = label + "(" + doc->name() + ")";
            std::string line = event + " active=" + sys_->activeDocument()->name() + " listed=";
            for (int i = 0; i < sys_->count(); ++i)
                line += std::string(i ? "," : "") + sys_->documentAt(i)->name();
            events.push_back(event);
            details.push_back(line);
        }));
    }

    ds::System* sys_;
    std::vector<boost::signals2::scoped_connection> connections_;
};
