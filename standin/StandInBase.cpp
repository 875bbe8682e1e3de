// Stand-in application base library: the base object with its function
// table (code 12: the referenced-bins lister), version logging, and the
// trace and error services.
#include <cstring>

#include "StandIn.h"
#include "StandInFaults.h"

extern "C" {
char TlCadVer[] = "1.0";
char TlCadRev[] = "0";
}

namespace {

StandIn::Lister& lister() {
    static StandIn::Lister current;
    return current;
}

// The function table can only hold plain functions; this one forwards to
// whatever lister the control interface installed.
void KELM_CDECL listerTrampoline(int* count, KsBinName** names) {
    const StandIn::PlatformCall call;
    StandIn::record("ReferencedBinsLister");
    if (lister())
        lister()(count, names);
}

// Function code 12 broken: a lister that writes a negative count.
void KELM_CDECL negativeLister(int* count, KsBinName** names) {
    const StandIn::PlatformCall call;
    StandIn::record("ReferencedBinsLister");
    *count = -1;
    *names = nullptr;
}

}  // namespace

namespace StandIn {

void resetBase() {
    lister() = nullptr;
}

void setLister(Lister l) {
    lister() = std::move(l);
}

void removeLister() {
    lister() = nullptr;
}

KsBinName* allocNames(const std::vector<std::string>& names) {
    if (names.empty())
        return nullptr;
    auto* array = static_cast<KsBinName*>(
        KrMemAlloc(static_cast<unsigned>(names.size() * sizeof(KsBinName))));
    if (!array)
        return nullptr;
    for (std::size_t i = 0; i < names.size(); ++i)
        KrStrCpy(array[i], names[i].c_str(), KELM_NAME_SIZE);
    return array;
}

void setReferencedBins(const std::vector<std::string>& names) {
    setLister([names](int* count, KsBinName** array) {
        *array = allocNames(names);
        *count = *array ? static_cast<int>(names.size()) : 0;
    });
}

}  // namespace StandIn

namespace Ap {

Base* Base::instance() {
    static Base base;
    if (StandInFaults::on(StandInFaults::Fault::BaseInstanceVaries)) {
        static Base other;
        static bool turn = false;
        turn = !turn;
        return turn ? &other : &base;
    }
    return &base;
}

Function::Proc Base::function(Function::Type type) {
    const StandIn::PlatformCall call;
    StandIn::recordWith("Ap::Base::function",
                        [&] { return std::to_string(static_cast<int>(type)); });
    if (type == Function::ReferencedBins && lister())
        return reinterpret_cast<Function::Proc>(&listerTrampoline);
    if (type == Function::ReferencedBins && StandInFaults::on(StandInFaults::Fault::ListerNegative))
        return reinterpret_cast<Function::Proc>(&negativeLister);
    return nullptr;
}

void Base::logVariable(Variable::Type type, void* datum) {
    const StandIn::PlatformCall call;
    StandIn::record("Ap::Base::logVariable", std::to_string(static_cast<int>(type)) + ", " +
                                                 (datum == TlCadVer   ? "TlCadVer"
                                                  : datum == TlCadRev ? "TlCadRev"
                                                                      : "?"));
}

}  // namespace Ap

namespace Ts {
int TraceService::init() {
    StandIn::record("Ts::TraceService::init");
    return 0;
}
int TraceService::exit() {
    StandIn::record("Ts::TraceService::exit");
    return 0;
}
}  // namespace Ts

namespace TlEs {
int ErrorService::init() {
    StandIn::record("TlEs::ErrorService::init");
    return 0;
}
int ErrorService::exit() {
    StandIn::record("TlEs::ErrorService::exit");
    return 0;
}
}  // namespace TlEs
