// The adversarial runs' own check: passes only when the stand-in plays the
// adversarial settings from the start and after a reset, so that a run
// that asks for them and gets the default ones fails instead of passing.
#include <cstdio>
#include <string>

#include "StandIn.h"

namespace {

bool sameSettings(const StandIn::Contract& a, const StandIn::Contract& b) {
    return a.opaque_records == b.opaque_records &&
           a.plain_session_names == b.plain_session_names &&
           a.backup_suffix == b.backup_suffix && a.reuse_addresses == b.reuse_addresses;
}

std::string describe(const StandIn::Contract& settings) {
    return std::string("opaque_records ") + (settings.opaque_records ? "on" : "off") +
           ", plain_session_names " + (settings.plain_session_names ? "on" : "off") +
           ", backup_suffix \"" + settings.backup_suffix + "\", reuse_addresses " +
           (settings.reuse_addresses ? "on" : "off");
}

bool expectAdversarial(const char* when, const StandIn::Contract& settings) {
    if (sameSettings(settings, StandIn::adversarialContract()))
        return true;
    std::printf("AdversarialModeCheck: %s the stand-in plays %s, not the adversarial settings "
                "(is DS_STANDIN_ADVERSARIAL=1 set for this run?)\n",
                when, describe(settings).c_str());
    return false;
}

}  // namespace

int main() {
    bool ok = expectAdversarial("at start", StandIn::startContract());
    ok = expectAdversarial("in force at start", StandIn::contract()) && ok;
    StandIn::setContract(StandIn::Contract());
    StandIn::reset();
    ok = expectAdversarial("after a reset", StandIn::contract()) && ok;
    if (ok)
        std::printf("AdversarialModeCheck: the stand-in plays the adversarial settings (%s)\n",
                    describe(StandIn::contract()).c_str());
    return ok ? 0 : 1;
}
