// The host module: keeps the names of the open documents from the System's notifications.
#pragma once

#include <string>
#include <vector>

#include "DocumentSystem.h"

#ifdef _WIN32
#ifdef tracker_EXPORTS
#define TRACKER_API __declspec(dllexport)
#else
#define TRACKER_API __declspec(dllimport)
#endif
#else
#define TRACKER_API __attribute__((visibility("default")))
#endif

class TRACKER_API DocumentTracker {
public:
    explicit DocumentTracker(TALVOR::KELM::Ds::System& system);
    const std::vector<std::string>& names() const { return names_; }

private:
    std::vector<std::string> names_;
    boost::signals2::scoped_connection added_;
    boost::signals2::scoped_connection removing_;
};
