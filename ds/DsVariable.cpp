#include "DocumentSystem.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

Variable::Variable() noexcept {}

Variable::Variable(const Variable& other) : value_(other.value_) {}

Variable::~Variable() {}

Variable& Variable::operator=(Variable other) {
    value_.swap(other.value_);
    return *this;  // `other` now holds the previous value and destroys it
}

void Variable::FreeContent() {
    boost::any().swap(value_);
}

bool Variable::isValid() const {
    return !value_.empty();
}

Variable& Variable::swap(Variable& other) noexcept {
    value_.swap(other.value_);
    return *this;
}

const boost::any& Variable::toAny() const {
    return value_;
}

Object::~Object() {
    delete content_;
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
