#pragma once
// The bound of a test's wait for a condition that must come (a window started, a thread's result, a
// timer's tick). It only ends a wait that a fault keeps from ever ending, so it is long: a machine with
// many busy processes may take many seconds for what takes milliseconds alone. A wait that asserts
// promptness keeps its own short bound.

namespace qrn::test {

constexpr int Wait_Limit_Ms = 120000;

}  // namespace qrn::test
