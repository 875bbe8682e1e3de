// The host module's one class: the names of the open documents, in the order they came.
#include "tracker.h"

#include <algorithm>

using TALVOR::KELM::Ds::Document;

DocumentTracker::DocumentTracker(TALVOR::KELM::Ds::System& system)
    : added_(system.documentAdded.connect([this](Document* d) { names_.push_back(d->name()); })),
      removing_(system.documentRemoving.connect([this](Document* d) {
          auto it = std::find(names_.begin(), names_.end(), std::string(d->name()));
          if (it != names_.end())
              names_.erase(it);
      })) {}
