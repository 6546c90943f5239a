#pragma once
// A budget on the memory a piece of code may take through operator new, for tests of
// readers fed hostile files. The test executable that links AllocationBudget.cpp has
// its global operator new and delete replaced by counting ones; while a budget is
// armed, the first allocation that would take the bytes in use more than the budget
// above where they stood is refused with std::bad_alloc, as a single oversized request
// would be, and the budget is disarmed so that the code under test can still build
// its error. Allocations outside operator new (malloc) are not counted.

#include <cstddef>

namespace sa::pe::test {

class AllocationBudget {
public:
    explicit AllocationBudget(std::size_t bytes);
    ~AllocationBudget();
    AllocationBudget(const AllocationBudget&) = delete;
    AllocationBudget& operator=(const AllocationBudget&) = delete;

    // Whether an allocation was refused since the budget was armed.
    bool refused() const;
    // The most bytes in use at once since the budget was armed, above where they stood.
    std::size_t peak() const;
};

}  // namespace sa::pe::test
