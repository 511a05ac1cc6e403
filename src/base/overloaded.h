// One visitor out of several lambdas, for std::visit over a variant.
#pragma once

namespace gb {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;  // clang before 17 does not deduce aggregates by itself

}  // namespace gb
