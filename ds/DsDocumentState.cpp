// Document: variables, flags and the transaction log.
#include "DocumentSystem.h"

#include <cassert>
#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "DsDocumentImpl.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

namespace {

bool validName(Variable::Name name) {
    return name > Variable::NameNone && name < Variable::NameSize;
}

// Named variables are looked up through a view of the caller's text, so
// that no key is built (and nothing allocated) unless an entry is created.
std::string_view keyOf(const char* name) {
    return std::string_view(name);
}

// Throws what the bit set throws for a position outside it, with the same
// text on every toolchain.
std::size_t flagBit(Variable::Flag flag) {
    auto bit = static_cast<std::size_t>(static_cast<unsigned>(flag));
    if (bit >= static_cast<std::size_t>(Variable::FlagSize))
        throw std::out_of_range("invalid bitset<N> position");
    return bit;
}

// A document's extras, made at the first write. May throw std::bad_alloc.
DocumentExtras& extrasOf(DocumentImpl& record) {
    if (!record.extras)
        record.extras = std::make_unique<DocumentExtras>();
    return *record.extras;
}

// A document's variable slots, made at the first write: most documents
// never use them. May throw std::bad_alloc.
Variable* slotsOf(DocumentImpl& record) {
    DocumentExtras& extras = extrasOf(record);
    if (!extras.variables)
        extras.variables = std::make_unique<Variable[]>(Variable::NameSize);
    return extras.variables.get();
}

// The named variables, or null when none was ever set.
const std::map<std::string, Variable, std::less<>>* namedOf(const DocumentImpl& record) {
    return record.extras ? &record.extras->named_variables : nullptr;
}

}  // namespace

Variable& Document::variable(Variable::Name name) {
    assert(name > Variable::NameNone && name < Variable::NameSize && "variable is not valid!");
    if (!validName(name)) {
        // No slot: hand out a scratch Variable, emptied at every such call.
        static Variable scratch;
        scratch.FreeContent();
        return scratch;
    }
    return slotsOf(*impl)[name];
}

const Variable& Document::variable(Variable::Name name) const {
    assert(name > Variable::NameNone && name < Variable::NameSize && "variable is not valid!");
    static const Variable empty;
    const DocumentExtras* extras = impl->extras.get();
    return validName(name) && extras && extras->variables ? extras->variables[name] : empty;
}

void Document::setVariable(Variable::Name name, const Variable& value) {
    assert(name > Variable::NameNone && name < Variable::NameSize && "variable is not valid!");
    if (validName(name))
        slotsOf(*impl)[name] = value;  // copies first: storing a slot into itself keeps it
}

void Document::clearVariable(Variable::Name name) {
    assert(name > Variable::NameNone && name < Variable::NameSize && "variable is not valid!");
    if (validName(name) && impl->extras && impl->extras->variables)
        impl->extras->variables[name].FreeContent();
}

const Variable& Document::variable(const char* name, const Variable& fallback) const {
    const auto* named = namedOf(*impl);
    if (!name || !named)
        return fallback;
    auto it = named->find(keyOf(name));
    return it == named->end() ? fallback : it->second;
}

void Document::setVariable(const char* name, const Variable& value) {
    if (!name)
        return;
    Variable copy(value);  // first, so that storing an entry into itself keeps it
    std::string_view key = keyOf(name);
    auto& map = extrasOf(*impl).named_variables;
    auto it = map.lower_bound(key);
    if (it == map.end() || it->first != key)
        it = map.emplace_hint(it, std::string(key), Variable());
    it->second.swap(copy);  // `copy` destroys the previous value
}

void Document::clearVariable(const char* name) {
    if (!name || !impl->extras)
        return;
    auto& map = impl->extras->named_variables;
    auto it = map.find(keyOf(name));
    if (it != map.end())
        it->second.FreeContent();
}

bool Document::hasVariable(const char* name) {
    const auto* named = namedOf(*impl);
    return name && named && named->find(keyOf(name)) != named->end();
}

bool Document::hasFlag(Variable::Flag flag) const {
    assert(flag > Variable::FlagNone && flag < Variable::FlagSize && "flag is not valid!");
    return (impl->flags >> flagBit(flag) & 1u) != 0;
}

void Document::setFlag(Variable::Flag flag, bool on) {
    assert(flag > Variable::FlagNone && flag < Variable::FlagSize && "flag is not valid!");
    const auto bit = static_cast<std::uint8_t>(1u << flagBit(flag));
    impl->flags = static_cast<std::uint8_t>(on ? impl->flags | bit : impl->flags & ~bit);
}

void Document::addTransactionOp(char* op, char* arg) {
    if (!op)
        return;
    // Composed in place in one allocation of the final size.
    const std::size_t opLength = std::strlen(op);
    const std::size_t argLength = arg ? std::strlen(arg) : 0;
    std::string entry(opLength + (arg ? 6 + argLength : 0), '\0');
    char* out = &entry[0];
    std::memcpy(out, op, opLength);
    if (arg) {
        std::memcpy(out + opLength, "------", 6);
        std::memcpy(out + opLength + 6, arg, argLength);
    }
    DocumentExtras& extras = extrasOf(*impl);
    if (!extras.transactions)
        extras.transactions = std::make_unique<std::deque<std::string>>();
    extras.transactions->push_back(std::move(entry));
}

const char* Document::getAllTransactions() {
    static std::string result;  // shared by all documents; made once, thread-safely
    // Null: never logged.
    std::deque<std::string>* entries = impl->extras ? impl->extras->transactions.get() : nullptr;

    // The whole text is built before the log changes, so running out of
    // memory loses no entry. The result's own storage is reused when it is
    // large enough (then nothing can fail); otherwise the text is built in
    // new storage and the previous result stays as it was until it is done.
    std::size_t size = 0;
    if (entries) {
        for (const std::string& entry : *entries)
            size += entry.size() + 2;
    }
    std::string fresh;
    const bool reuse = result.capacity() >= size;
    if (!reuse)
        fresh.reserve(size);
    std::string& text = reuse ? result : fresh;
    text.clear();
    if (entries) {
        for (const std::string& entry : *entries)
            text.append(entry).append("\r\n", 2);
    }
    if (!reuse)
        result.swap(fresh);
    if (entries)
        entries->clear();
    return result.c_str();
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
